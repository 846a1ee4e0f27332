#include "StopSignals.h"

#include <csignal>

namespace {

volatile std::sig_atomic_t StopRequested = 0;

extern "C" void OnStopSignal(int signal)
{
    StopRequested = 1;
    std::signal(signal, SIG_DFL);
}

} // namespace

TStopSignals::TStopSignals()
{
    StopRequested = 0;
    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);
    // A closed terminal or a session that ends: the run saves and reports as for SIGTERM.
    std::signal(SIGHUP, OnStopSignal);
}

TStopSignals::~TStopSignals()
{
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGHUP, SIG_DFL);
}

bool TStopSignals::Requested()
{
    return StopRequested != 0;
}
