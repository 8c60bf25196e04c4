/*
 * Records SIGINT and SIGTERM in a flag that the capture polls through stop_signal(), and blocks
 * them in the current thread for as long as a HoldStopSignals object lives.
 */
#include "interrupt.h"

#include <cstdio>
#include <cstring>

#include <pthread.h>

namespace capture {

namespace {

// Holds the number of the last stop signal; volatile sig_atomic_t is the type a handler may write
// to.
volatile std::sig_atomic_t stop_requested = 0;

extern "C" void note_stop(int signal)
{
    stop_requested = signal;
}

sigset_t stop_set()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

}  // namespace

void catch_stop_signals()
{
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = note_stop;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a blocked read or wait returns EINTR
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

int stop_signal()
{
    return stop_requested;
}

const char *signal_name(int signal)
{
    // Every call shares this buffer, so the next unknown signal overwrites the text returned
    // before.
    static char other[32];
    if (signal == SIGINT)
        return "SIGINT";
    if (signal == SIGTERM)
        return "SIGTERM";
    std::snprintf(other, sizeof other, "signal %d", signal);
    return other;
}

HoldStopSignals::HoldStopSignals()
{
    sigset_t set = stop_set();
    // The previous mask is saved so that the destructor restores it exactly, even when holds are
    // nested.
    pthread_sigmask(SIG_BLOCK, &set, &previous_);
}

HoldStopSignals::~HoldStopSignals()
{
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

}  // namespace capture
