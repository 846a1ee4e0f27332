#pragma once

// Ctrl+C (SIGINT), SIGTERM and SIGHUP during "garner-tool run": the first one only raises a flag
// that the run's wait loop turns into the stop button's action and a save; a second one
// ends the program at once, for a run that does not stop.
class TStopSignals
{
public:
    TStopSignals();
    ~TStopSignals();
    TStopSignals(const TStopSignals &) = delete;
    TStopSignals &operator=(const TStopSignals &) = delete;

    static bool Requested();
};
