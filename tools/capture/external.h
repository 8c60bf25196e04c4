// Running ffmpeg and Python: started directly (no shell), their output read
// whole or their input written through a pipe. A stop signal ends the child
// and makes the call report failure; the caller then looks at stop_signal().
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace capture {

// Reads the descriptor to its end into out, in short polls, so that a stop
// is seen even when the signal went to another thread and a read would not
// be interrupted. False when a stop signal came first.
bool read_to_end(int fd, std::vector<std::uint8_t> &out);
// Runs the command and returns what it wrote on standard output; false if it
// could not be run, did not exit with 0 or was stopped.
bool read_command(const std::vector<std::string> &words, std::vector<std::uint8_t> &out);
// Runs the command and returns true if it exited with 0.
bool run_command(const std::vector<std::string> &words);

// A command that takes its standard input from us.
class CommandInput {
public:
    CommandInput() = default;
    ~CommandInput();
    CommandInput(const CommandInput &) = delete;
    CommandInput &operator=(const CommandInput &) = delete;

    bool start(const std::vector<std::string> &words);
    bool started() const { return pid_ > 0; }
    // False once the command no longer takes input, or on a stop signal.
    bool write(const void *data, std::size_t size);
    // Closes its input and waits for it; true if it exited with 0.
    bool finish();
    // Ends it at once (after a stop or a failure elsewhere).
    void abandon();
    // Only sends it SIGKILL: a write another thread is in then returns.
    // abandon() still waits for it and closes the pipe.
    void kill();

private:
    pid_t pid_ = -1;
    int in_ = -1;
};

}  // namespace capture
