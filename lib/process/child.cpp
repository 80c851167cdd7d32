#include "lib/process/child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

extern char** environ;

namespace vga {
namespace {

using namespace std::chrono_literals;

std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> p;
    for (std::string& s : strings) p.push_back(s.data());
    p.push_back(nullptr);
    return p;
}

// Where execvp would look for `name`, in order.
std::vector<std::string> candidates(const std::string& name, const std::vector<std::string>& env) {
    if (name.empty() || name.find('/') != std::string::npos) return {name};
    std::string path = "/usr/local/bin:/usr/bin:/bin";
    for (const std::string& entry : env)
        if (entry.starts_with("PATH=")) path = entry.substr(5);
    std::vector<std::string> found;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = path.find(':', start);
        const std::string folder = path.substr(start, end - start);
        found.push_back((folder.empty() ? "." : folder) + "/" + name);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return found;
}

// Makes `group` the terminal's foreground; a process outside the
// foreground would be stopped by SIGTTOU for asking, unless it blocks it.
void set_foreground(pid_t group) {
    sigset_t ttou, saved;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    sigprocmask(SIG_BLOCK, &ttou, &saved);
    tcsetpgrp(STDIN_FILENO, group);
    sigprocmask(SIG_SETMASK, &saved, nullptr);
}

// Our standard input is a terminal and our group is in its foreground.
bool terminal_is_ours() { return isatty(STDIN_FILENO) && tcgetpgrp(STDIN_FILENO) == getpgrp(); }

// Everything the child needs, made before the fork: after it only
// async-signal-safe calls are made.
struct Prepared {
    explicit Prepared(const ChildSetup& setup)
        : args(setup.argv),
          env(setup.env),
          paths(candidates(setup.program.empty() ? args.at(0) : setup.program, env)),
          shell{"sh", ""} {
        shell.insert(shell.end(), args.begin() + 1, args.end());
        argv_p = pointers(args);
        env_p = pointers(env);
        paths_p = pointers(paths);
        shell_p = pointers(shell);
    }
    std::vector<std::string> args, env, paths, shell;
    std::vector<char*> argv_p, env_p, paths_p, shell_p;
};

// Runs exec on each place the command may be, as execvp does; the errno
// that tells why none ran.
int exec_candidates(Prepared& p) {
    int error = ENOENT;
    bool denied = false;
    for (char* path : p.paths_p) {
        if (!path) break;
        execve(path, p.argv_p.data(), p.env_p.data());
        error = errno;
        if (error == ENOEXEC) {
            // A script without a #! line runs under the shell, as execvp does.
            p.shell_p[1] = path;
            execve("/bin/sh", p.shell_p.data(), p.env_p.data());
            error = errno;
        }
        if (error == EACCES) denied = true;
        if (error != ENOENT && error != ENOTDIR && error != EACCES && error != ELOOP &&
            error != ENAMETOOLONG)
            break;
    }
    if (denied && (error == ENOENT || error == ENOTDIR)) error = EACCES;
    return error;
}

void redirect(int fd, const char* path, int flags) {
    const int opened = open(path, flags | O_CLOEXEC, 0644);
    if (opened >= 0) dup2(opened, fd);
}

void set_stream(int fd, const Stream& stream) {
    const int flags = fd == STDIN_FILENO ? O_RDONLY : O_WRONLY;
    switch (stream.kind) {
        case Stream::Kind::Inherit:
            break;
        case Stream::Kind::NullUnlessTerminal:
            if (isatty(fd)) break;
            [[fallthrough]];
        case Stream::Kind::Null:
            redirect(fd, "/dev/null", flags);
            break;
        case Stream::Kind::File:
            redirect(fd, stream.path.c_str(), flags | O_CREAT | O_TRUNC);
            break;
        case Stream::Kind::Descriptor:
            if (stream.fd != fd) dup2(stream.fd, fd);
            break;
    }
}

[[noreturn]] void become_child(const ChildSetup& setup, bool take_terminal, pid_t parent,
                               Prepared& p, int report) {
    for (int sig = 1; sig < NSIG; ++sig) {
        struct sigaction action {};
        if (setup.keep_ignored_signals && sigaction(sig, nullptr, &action) == 0 &&
            action.sa_handler == SIG_IGN)
            continue;
        action = {};
        action.sa_handler = SIG_DFL;
        sigaction(sig, &action, nullptr);
    }
    if (setup.death_signal) {
        prctl(PR_SET_PDEATHSIG, setup.death_signal);
        // The parent may have died before the request was made.
        if (getppid() != parent) _exit(127);
    }
    // Both here and in the parent, so that neither the command's first
    // read of the terminal nor the parent's first signal finds it elsewhere.
    if (setup.own_process_group) setpgid(0, 0);
    if (take_terminal) set_foreground(getpid());
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    set_stream(STDIN_FILENO, setup.in);
    set_stream(STDOUT_FILENO, setup.out);
    set_stream(STDERR_FILENO, setup.err);
    if (setup.only_standard_streams) {
        // All but the descriptor that reports a failed exec.
        if (report > STDERR_FILENO + 1)
            close_range(STDERR_FILENO + 1, static_cast<unsigned>(report) - 1, 0);
        close_range(static_cast<unsigned>(report) + 1, ~0U, 0);
    }

    const int error =
        setup.folder.empty() || chdir(setup.folder.c_str()) == 0 ? exec_candidates(p) : errno;
    while (write(report, &error, sizeof error) < 0 && errno == EINTR) {
    }
    _exit(127);
}

// The pipe on which a child says why its exec failed; it closes unread
// when the exec succeeds.
struct ReportPipe {
    ReportPipe() {
        if (pipe2(fds, O_CLOEXEC) != 0)
            throw CommandNotStarted(std::string("cannot start a command: ") + std::strerror(errno),
                                    126, errno);
    }
    ~ReportPipe() {
        for (int fd : fds)
            if (fd >= 0) close(fd);
    }
    void close_write() {
        close(fds[1]);
        fds[1] = -1;
    }
    // The child's errno, or 0 once it ran exec.
    int read_error() {
        int error = 0;
        ssize_t n;
        while ((n = read(fds[0], &error, sizeof error)) < 0 && errno == EINTR) {
        }
        return n > 0 ? error : 0;
    }
    int fds[2] = {-1, -1};
};

[[noreturn]] void throw_not_run(const std::string& name, int error) {
    throw CommandNotStarted("cannot run '" + name + "': " + std::strerror(error),
                            error == ENOENT || error == ENOTDIR ? 127 : 126, error);
}

[[noreturn]] void throw_not_forked(const std::string& name, int error) {
    throw CommandNotStarted("cannot start '" + name + "': " + std::strerror(error), 126, error);
}

}  // namespace

int shell_status(int wait_status) {
    if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
    if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
    return 1;
}

std::vector<std::string> our_environment() {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    return env;
}

ChildCommand::ChildCommand(const ChildSetup& setup) {
    if (setup.argv.empty()) throw CommandNotStarted("no command to run", 127, ENOENT);
    Prepared prepared(setup);
    ReportPipe report;
    const pid_t parent = getpid();
    own_group_ = setup.own_process_group;
    const bool take_terminal = own_group_ && setup.take_terminal && terminal_is_ours();
    pid_ = fork();
    if (pid_ == 0) become_child(setup, take_terminal, parent, prepared, report.fds[1]);
    const int fork_error = errno;
    report.close_write();
    if (pid_ < 0) throw_not_forked(setup.argv[0], fork_error);
    // Taken before it can be reaped, so it names this child and no other.
    pidfd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
    if (own_group_) setpgid(pid_, pid_);  // fails harmlessly once it has run exec
    if (take_terminal) {
        set_foreground(pid_);
        has_terminal_ = true;
    }
    if (const int error = report.read_error()) {
        reap(true);
        throw_not_run(setup.argv[0], error);
    }
}

void replace_process(const ChildSetup& setup) {
    if (setup.argv.empty()) throw CommandNotStarted("no command to run", 127, ENOENT);
    Prepared prepared(setup);
    throw_not_run(setup.argv[0], exec_candidates(prepared));
}

void start_detached(const ChildSetup& setup) {
    if (setup.argv.empty()) throw CommandNotStarted("no command to run", 127, ENOENT);
    Prepared prepared(setup);
    ReportPipe report;
    const pid_t middle = fork();
    if (middle == 0) {
        setsid();
        const pid_t parent = getpid();
        const pid_t child = fork();
        if (child == 0) become_child(setup, false, parent, prepared, report.fds[1]);
        if (child < 0) {
            const int error = errno;
            while (write(report.fds[1], &error, sizeof error) < 0 && errno == EINTR) {
            }
        }
        _exit(0);
    }
    const int fork_error = errno;
    report.close_write();
    if (middle < 0) throw_not_forked(setup.argv[0], fork_error);
    int status = 0;
    while (waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    if (const int error = report.read_error()) throw_not_run(setup.argv[0], error);
}

ChildCommand::~ChildCommand() {
    if (!status_) stop(1000ms);
    if (pidfd_ >= 0) close(pidfd_);
}

std::optional<int> ChildCommand::reap(bool block) {
    if (status_) return status_;
    int status = 0;
    pid_t r;
    // With the terminal, a stop of the command (Ctrl-Z) is seen too.
    const int flags = (block ? 0 : WNOHANG) | (has_terminal_ ? WUNTRACED : 0);
    while (true) {
        r = waitpid(pid_, &status, flags);
        if (r < 0 && errno == EINTR) continue;
        if (r == pid_ && WIFSTOPPED(status)) {
            follow_stop();
            if (block) continue;
            return std::nullopt;
        }
        break;
    }
    if (r == pid_) status_ = shell_status(status);
    if (r < 0) status_ = 1;  // not ours to wait for any more
    if (status_) give_back_terminal();
    return status_;
}

void ChildCommand::give_back_terminal() {
    if (!has_terminal_) return;
    has_terminal_ = false;
    // Not when the shell has it (we were continued in the background).
    if (tcgetpgrp(STDIN_FILENO) == pid_) set_foreground(getpgrp());
}

// The command stopped at the terminal: we stop as well, so that the shell
// that waits for us takes the terminal back; when continued, the command
// goes on too, with the terminal unless we were put in the background.
void ChildCommand::follow_stop() {
    set_foreground(getpgrp());
    ::kill(getpid(), SIGSTOP);
    if (terminal_is_ours()) set_foreground(pid_);
    ::kill(-pid_, SIGCONT);
}

std::optional<int> ChildCommand::poll() { return reap(false); }

int ChildCommand::wait() { return *reap(true); }

std::optional<int> ChildCommand::wait_for(std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!poll()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            until - std::chrono::steady_clock::now());
        if (left <= 0ms) return std::nullopt;
        if (pidfd_ >= 0) {
            pollfd end = {pidfd_, POLLIN, 0};
            ::poll(&end, 1, static_cast<int>(left.count()) + 1);
        } else {
            std::this_thread::sleep_for(std::min(left, 10ms));
        }
    }
    return status_;
}

void ChildCommand::signal(int sig) const {
    if (!status_) ::kill(pid_, sig);
}

void ChildCommand::signal_group(int sig) const {
    // The group outlives its leader while any process of it is left.
    if (own_group_)
        ::kill(-pid_, sig);
    else
        signal(sig);
}

int ChildCommand::stop(std::chrono::milliseconds grace) {
    signal_group(SIGTERM);
    const auto until = std::chrono::steady_clock::now() + grace;
    const auto group_left = [this] { return own_group_ && ::kill(-pid_, 0) == 0; };
    while (!poll() || group_left()) {
        if (std::chrono::steady_clock::now() >= until) {
            signal_group(SIGKILL);
            break;
        }
        std::this_thread::sleep_for(10ms);
    }
    return wait();
}

}  // namespace vga
