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
}

TStopSignals::~TStopSignals()
{
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
}

bool TStopSignals::Requested()
{
    return StopRequested != 0;
}
