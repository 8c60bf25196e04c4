#include "external.h"

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "interrupt.h"

extern char **environ;

namespace capture {

namespace {

// Starts the command with the given descriptors as its standard input and
// output (-1: inherited). The child starts with default signal handling,
// whatever the capture has blocked or ignored, in a process group of its own:
// Ctrl-C in the terminal reaches only the capture, which then ends the child
// itself, quietly, since what it was making is thrown away.
pid_t spawn(const std::vector<std::string> &words, int stdin_fd, int stdout_fd)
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

// Waits for the child, looking every few milliseconds for a stop signal,
// which ends it. True if it exited with 0 and no stop came.
bool wait_for(pid_t pid)
{
    int status = 0;
    for (;;) {
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            break;
        if (done < 0 && errno != EINTR)
            return false;
        if (stop_signal() != 0)
            kill(pid, SIGKILL);
        usleep(5000);
    }
    return stop_signal() == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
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

CommandInput::~CommandInput()
{
    abandon();
}

bool CommandInput::start(const std::vector<std::string> &words)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return false;
    pid_ = spawn(words, fds[0], -1);
    close(fds[0]);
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
    bool ok = wait_for(pid_);
    pid_ = -1;
    return ok;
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
}

}  // namespace capture
