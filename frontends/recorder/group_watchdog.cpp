#include "group_watchdog.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <system_error>

namespace vga {
namespace {

// How long the group gets for SIGTERM before SIGKILL.
constexpr int kGraceSteps = 50;
constexpr timespec kStep = {0, 10'000'000};

// In the forked watchdog only async-signal-safe calls are made.
[[noreturn]] void watch_pipe(int fd) {
    // The signals the run forwards are for the command; a Ctrl-C to our
    // group must not end the watchdog before it has done its job.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaction(sig, &ignore, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // Holding no other file: not an output another process waits to see
    // closed, nor the adapter's lock.
    if (fd > 0) close_range(0, static_cast<unsigned>(fd) - 1, 0);
    close_range(static_cast<unsigned>(fd) + 1, ~0U, 0);

    pid_t group = 0;
    std::size_t got = 0;
    char* into = reinterpret_cast<char*>(&group);
    while (got < sizeof group) {
        const ssize_t n = read(fd, into + got, sizeof group - got);
        if (n == 0 || (n < 0 && errno != EINTR)) _exit(0);  // no command started
        if (n > 0) got += static_cast<std::size_t>(n);
    }
    // A byte means the group ended while we were there to see it: its
    // number may soon belong to another group, which must not be signalled.
    char byte;
    ssize_t n;
    while ((n = read(fd, &byte, 1)) != 0) {
        if (n == 1) _exit(0);
        if (errno != EINTR) break;
    }
    if (group > 1 && kill(-group, SIGTERM) == 0) {
        for (int i = 0; i < kGraceSteps && kill(-group, 0) == 0; ++i) nanosleep(&kStep, nullptr);
        if (kill(-group, 0) == 0) kill(-group, SIGKILL);
    }
    _exit(0);
}

}  // namespace

GroupWatchdog::GroupWatchdog() {
    int ends[2];
    // Close-on-exec: no program we start holds the pipe open for us.
    if (pipe2(ends, O_CLOEXEC) != 0)
        throw std::system_error(errno, std::generic_category(), "cannot start a watchdog");
    pid_ = fork();
    if (pid_ == 0) watch_pipe(ends[0]);
    const int error = errno;
    close(ends[0]);
    if (pid_ < 0) {
        close(ends[1]);
        throw std::system_error(error, std::generic_category(), "cannot start a watchdog");
    }
    pipe_ = ends[1];
}

void GroupWatchdog::watch(pid_t group) {
    group_ = group;
    const char* from = reinterpret_cast<const char*>(&group);
    std::size_t sent = 0;
    while (sent < sizeof group) {
        const ssize_t n = write(pipe_, from + sent, sizeof group - sent);
        if (n < 0 && errno != EINTR) return;  // the watchdog is gone
        if (n > 0) sent += static_cast<std::size_t>(n);
    }
}

GroupWatchdog::~GroupWatchdog() {
    // With the group already empty there is nothing to stop; anything the
    // command left running is stopped by the watchdog as we close.
    if (group_ > 1 && kill(-group_, 0) != 0 && errno == ESRCH) {
        const char done = 1;
        while (write(pipe_, &done, 1) < 0 && errno == EINTR) {
        }
    }
    close(pipe_);
    int status;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace vga
