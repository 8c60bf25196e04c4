#include "external.h"

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "recording/interrupt.h"

extern char **environ;

namespace capture {

namespace {

// Starts the command with the given descriptors as its standard input,
// output and error (-1: inherited). The child starts with default signal handling,
// whatever the capture has blocked or ignored, in a process group of its own:
// Ctrl-C in the terminal reaches only the capture, which then ends the child
// itself, quietly, since what it was making is thrown away.
pid_t spawn(const std::vector<std::string> &words, int stdin_fd, int stdout_fd, int stderr_fd = -1)
{
    std::vector<char *> argv;
    for (const std::string &word : words)
        argv.push_back(const_cast<char *>(word.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdin_fd >= 0)
        posix_spawn_file_actions_adddup2(&actions, stdin_fd, 0);
    if (stdout_fd >= 0)
        posix_spawn_file_actions_adddup2(&actions, stdout_fd, 1);
    if (stderr_fd >= 0)
        posix_spawn_file_actions_adddup2(&actions, stderr_fd, 2);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

    pid_t pid = -1;
    int error = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return error == 0 ? pid : -1;
}

// Takes what waits in a non-blocking descriptor, without waiting for more.
void take_waiting(int fd, std::string &into)
{
    char buffer[4096];
    ssize_t got;
    while ((got = read(fd, buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR)) {
        if (got > 0)
            into.append(buffer, (size_t)got);
    }
}

// Waits for the child, looking every few milliseconds for a stop signal,
// which ends it. True if it exited with 0 and no stop came. What the child
// writes into `errors` (non-blocking, or -1) is taken into `said` meanwhile,
// so that it never waits for room there.
bool wait_for(pid_t pid, int errors = -1, std::string *said = nullptr)
{
    int status = 0;
    for (;;) {
        if (errors >= 0)
            take_waiting(errors, *said);
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            break;
        if (done < 0 && errno != EINTR)
            return false;
        if (stop_signal() != 0)
            kill(pid, SIGKILL);
        usleep(5000);
    }
    if (errors >= 0)
        take_waiting(errors, *said);
    return stop_signal() == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A pipe for a child's standard error: [0] ours, non-blocking; [1] its.
bool error_pipe(int fds[2])
{
    if (pipe2(fds, O_CLOEXEC) != 0)
        return false;
    fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);
    return true;
}

}  // namespace

bool read_to_end(int fd, std::vector<std::uint8_t> &out)
{
    std::uint8_t buffer[65536];
    while (stop_signal() == 0) {
        pollfd ready = {fd, POLLIN, 0};
        int n = poll(&ready, 1, 100);
        if (n < 0 && errno != EINTR)
            break;
        if (n <= 0)
            continue;
        ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        out.insert(out.end(), buffer, buffer + got);
    }
    return stop_signal() == 0;
}

bool read_command(const std::vector<std::string> &words, std::vector<std::uint8_t> &out)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return false;
    pid_t pid = spawn(words, -1, fds[1]);
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return false;
    }
    // Ended before its output is cut off, so that it has nothing to complain about.
    if (!read_to_end(fds[0], out))
        kill(pid, SIGKILL);
    close(fds[0]);
    return wait_for(pid);
}

bool run_command(const std::vector<std::string> &words)
{
    pid_t pid = spawn(words, -1, -1);
    return pid > 0 && wait_for(pid);
}

bool run_command(const std::vector<std::string> &words, std::string &said)
{
    int fds[2];
    if (!error_pipe(fds))
        return false;
    pid_t pid = spawn(words, -1, -1, fds[1]);
    close(fds[1]);
    bool ok = pid > 0 && wait_for(pid, fds[0], &said);
    close(fds[0]);
    return ok;
}

std::string first_line(const std::string &said, const std::string &otherwise)
{
    size_t start = said.find_first_not_of(" \t\r\n");
    if (start == std::string::npos)
        return otherwise;
    size_t end = said.find_first_of("\r\n", start);
    return said.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::string last_line(const std::string &said, const std::string &otherwise)
{
    size_t end = said.find_last_not_of(" \t\r\n");
    if (end == std::string::npos)
        return otherwise;
    size_t start = said.find_last_of("\r\n", end);
    return said.substr(start == std::string::npos ? 0 : start + 1, end + 1 - (start == std::string::npos ? 0 : start + 1));
}

CommandInput::~CommandInput()
{
    abandon();
}

bool CommandInput::start(const std::vector<std::string> &words, bool keep_errors)
{
    int fds[2], errors[2] = {-1, -1};
    if (pipe2(fds, O_CLOEXEC) != 0)
        return false;
    if (keep_errors && !error_pipe(errors)) {
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    pid_ = spawn(words, fds[0], -1, errors[1]);
    close(fds[0]);
    if (errors[1] >= 0)
        close(errors[1]);
    errors_ = errors[0];
    if (pid_ < 0) {
        close(fds[1]);
        return false;
    }
    in_ = fds[1];
    return true;
}

bool CommandInput::write(const void *data, std::size_t size)
{
    const char *at = static_cast<const char *>(data);
    while (size > 0) {
        if (in_ < 0 || stop_signal() != 0)
            return false;
        ssize_t put = ::write(in_, at, size);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        at += put;
        size -= (std::size_t)put;
    }
    return true;
}

bool CommandInput::finish()
{
    if (in_ >= 0)
        close(in_);
    in_ = -1;
    if (pid_ <= 0)
        return false;
    bool ok = wait_for(pid_, errors_, &said_);
    pid_ = -1;
    return ok;
}

std::string CommandInput::said()
{
    if (errors_ >= 0) {
        // Its end of the pipe closes when it ends: read up to there.
        std::vector<std::uint8_t> rest;
        read_to_end(errors_, rest);
        said_.append(rest.begin(), rest.end());
        close(errors_);
        errors_ = -1;
    }
    return said_;
}

void CommandInput::kill()
{
    if (pid_ > 0)
        ::kill(pid_, SIGKILL);
}

void CommandInput::abandon()
{
    // Ended before its input closes: cut off in the middle of a frame, it
    // would have something to complain about.
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        int status;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }
    pid_ = -1;
    if (in_ >= 0)
        close(in_);
    in_ = -1;
    if (errors_ >= 0)
        close(errors_);
    errors_ = -1;
}

}  // namespace capture
