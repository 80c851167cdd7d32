#include "child_command.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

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

// Between fork and exec only async-signal-safe calls are made.
[[noreturn]] void become_child(const ChildSetup& setup, bool take_terminal, pid_t parent,
                               std::vector<char*>& argv, std::vector<char*>& env,
                               std::vector<char*>& paths, std::vector<char*>& shell_argv,
                               int report) {
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig) sigaction(sig, &fallback, nullptr);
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
    const auto redirect = [](int fd, const char* path, int flags) {
        const int opened = open(path, flags | O_CLOEXEC, 0644);
        if (opened >= 0) dup2(opened, fd);
    };
    if (setup.quiet) {
        redirect(STDIN_FILENO, "/dev/null", O_RDONLY);
        redirect(STDOUT_FILENO, "/dev/null", O_WRONLY);
        if (!isatty(STDERR_FILENO)) redirect(STDERR_FILENO, "/dev/null", O_WRONLY);
        // All but the descriptor that reports a failed exec.
        if (report > STDERR_FILENO + 1)
            close_range(STDERR_FILENO + 1, static_cast<unsigned>(report) - 1, 0);
        close_range(static_cast<unsigned>(report) + 1, ~0U, 0);
    }
    if (setup.stdout_to_stderr) dup2(STDERR_FILENO, STDOUT_FILENO);
    if (!setup.stdout_path.empty())
        redirect(STDOUT_FILENO, setup.stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC);
    if (!setup.stderr_path.empty())
        redirect(STDERR_FILENO, setup.stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC);

    int error = ENOENT;
    bool denied = false;
    for (char* path : paths) {
        if (!path) break;
        execve(path, argv.data(), env.data());
        error = errno;
        if (error == ENOEXEC) {
            // A script without a #! line runs under the shell, as execvp does.
            shell_argv[1] = path;
            execve("/bin/sh", shell_argv.data(), env.data());
            error = errno;
        }
        if (error == EACCES) denied = true;
        if (error != ENOENT && error != ENOTDIR && error != EACCES && error != ELOOP &&
            error != ENAMETOOLONG)
            break;
    }
    if (denied && (error == ENOENT || error == ENOTDIR)) error = EACCES;
    while (write(report, &error, sizeof error) < 0 && errno == EINTR) {
    }
    _exit(127);
}

}  // namespace

int shell_status(int wait_status) {
    if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
    if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
    return 1;
}

ChildCommand::ChildCommand(const ChildSetup& setup) {
    if (setup.argv.empty()) throw CommandNotStarted("no command to run", 127);
    std::vector<std::string> args = setup.argv;
    std::vector<std::string> env = setup.env;
    std::vector<std::string> paths = candidates(args[0], env);
    std::vector<std::string> shell = {"sh", ""};
    shell.insert(shell.end(), args.begin() + 1, args.end());
    std::vector<char*> argv_p = pointers(args), env_p = pointers(env), paths_p = pointers(paths),
                       shell_p = pointers(shell);

    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        throw CommandNotStarted(std::string("cannot start a command: ") + std::strerror(errno),
                                126);
    const pid_t parent = getpid();
    own_group_ = setup.own_process_group;
    const bool take_terminal = own_group_ && setup.take_terminal && terminal_is_ours();
    pid_ = fork();
    if (pid_ == 0)
        become_child(setup, take_terminal, parent, argv_p, env_p, paths_p, shell_p, report[1]);
    const int fork_error = errno;
    close(report[1]);
    if (pid_ < 0) {
        close(report[0]);
        throw CommandNotStarted("cannot start '" + args[0] + "': " + std::strerror(fork_error),
                                126);
    }
    if (own_group_) setpgid(pid_, pid_);  // fails harmlessly once it has run exec
    if (take_terminal) {
        set_foreground(pid_);
        has_terminal_ = true;
    }
    int error = 0;
    ssize_t n;
    while ((n = read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    close(report[0]);
    if (n > 0) {
        reap(true);
        throw CommandNotStarted("cannot run '" + args[0] + "': " + std::strerror(error),
                                error == ENOENT || error == ENOTDIR ? 127 : 126);
    }
}

ChildCommand::~ChildCommand() {
    if (!status_) stop(1000ms);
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
        if (std::chrono::steady_clock::now() >= until) return std::nullopt;
        std::this_thread::sleep_for(10ms);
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
