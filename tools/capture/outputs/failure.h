// How a capture goes wrong. Whatever finds the fault throws it, on the main
// thread; it travels back to main(), the one place that decides the status
// and the one line said (cli/main.cpp), once what was written is removed.
// Threads that work beside the demo keep their failure for the main thread
// to throw (workers.h).
#pragma once

#include <stdexcept>
#include <string>

#include "recording/interrupt.h"

namespace capture {

class Failure : public std::runtime_error {
public:
    enum Kind {
        refused,  // a mistake in the request, found before anything is written
        failed,   // a failure once the capture runs
        stopped,  // Ctrl-C or SIGTERM
    };
    Failure(Kind what_kind, const std::string &message) : std::runtime_error(message), kind(what_kind) {}
    const Kind kind;
};

[[noreturn]] inline void usage_error(const std::string &message)
{
    throw Failure(Failure::refused, message);
}

[[noreturn]] inline void fail(const std::string &message)
{
    throw Failure(Failure::failed, message);
}

// Ends the capture here if a stop signal came.
inline void stop_if_asked()
{
    if (stop_signal() != 0)
        throw Failure(Failure::stopped, signal_name(stop_signal()));
}

}  // namespace capture
