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
// The same, with what it wrote on standard error kept in `said` instead of
// shown, for the caller to report in its own words.
bool run_command(const std::vector<std::string> &words, std::string &said);
// The first line of a command's complaint (ffmpeg's names the cause), or
// `otherwise` if it said nothing.
std::string first_line(const std::string &said, const std::string &otherwise);
// Its last line (a Python traceback's names the error).
std::string last_line(const std::string &said, const std::string &otherwise);

// A command that takes its standard input from us.
class CommandInput {
public:
    CommandInput() = default;
    ~CommandInput();
    CommandInput(const CommandInput &) = delete;
    CommandInput &operator=(const CommandInput &) = delete;

    // With `keep_errors` its standard error is kept for said() instead of
    // shown.
    bool start(const std::vector<std::string> &words, bool keep_errors = false);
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
    // What it wrote on standard error when started with keep_errors, once
    // it has ended (it has once it no longer takes input, or after finish()).
    std::string said();

private:
    pid_t pid_ = -1;
    int in_ = -1;
    int errors_ = -1;    // the read end of its standard error, if kept
    std::string said_;  // what was read from it so far
};

}  // namespace capture
