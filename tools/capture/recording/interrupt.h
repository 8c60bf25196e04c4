// Ctrl-C and SIGTERM: the capture notes them and stops at the next safe
// point (the demo's next wait, the next frame, a running child process),
// then removes whatever it had only half written.
#pragma once

#include <csignal>

namespace capture {

// Catches SIGINT and SIGTERM from now on. They interrupt blocking calls (no
// restart), so waits on children and pipes return and can look at the flag.
void catch_stop_signals();

// The signal that asked the capture to stop, or 0.
int stop_signal();

// "SIGINT", "SIGTERM" or "signal N".
const char *signal_name(int signal);

// Holds SIGINT and SIGTERM back for the life of the object, in this thread
// (and in threads started meanwhile, which inherit the mask); one that comes
// meanwhile is delivered when the object goes.
class HoldStopSignals {
public:
    HoldStopSignals();
    ~HoldStopSignals();
    HoldStopSignals(const HoldStopSignals &) = delete;
    HoldStopSignals &operator=(const HoldStopSignals &) = delete;

private:
    sigset_t previous_;
};

}  // namespace capture
