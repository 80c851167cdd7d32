#include "piped_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace vga {
namespace {

std::string describe_errno(int error) { return std::strerror(error); }

// Blocks SIGPIPE for the calling thread while it writes, so that a reader
// that went away is an EPIPE to report, not the death of this process; a
// SIGPIPE raised meanwhile is taken off before the old mask returns.
class SigpipeBlock {
  public:
    SigpipeBlock() {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe_, &old_);
    }
    ~SigpipeBlock() {
        if (raised_) {
            const timespec zero{};
            while (sigtimedwait(&pipe_, nullptr, &zero) > 0) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    }
    void raised() { raised_ = true; }

  private:
    sigset_t pipe_{}, old_{};
    bool raised_ = false;
};

}  // namespace

PipedProcess::PipedProcess(const std::vector<std::string>& argv) : name_(argv.at(0)) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        throw std::runtime_error("cannot create a pipe for " + name_ + ": " +
                                 describe_errno(errno));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);

    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    const int error = posix_spawnp(&pid_, name_.c_str(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[0]);
    if (error != 0) {
        close(fds[1]);
        if (error == ENOENT) throw ProgramMissing(name_ + " is not installed (not found on PATH)");
        throw std::runtime_error("cannot start " + name_ + ": " + describe_errno(error));
    }
    input_ = fds[1];
}

PipedProcess::~PipedProcess() {
    if (pid_ > 0) finish();
}

void PipedProcess::write(std::span<const unsigned char> bytes) {
    SigpipeBlock block;
    while (!bytes.empty()) {
        const ssize_t n = ::write(input_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            if (errno == EPIPE) block.raised();
            throw std::runtime_error(name_ +
                                     " stopped reading its input: " + describe_errno(errno));
        }
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
}

int PipedProcess::finish() {
    if (pid_ < 0) return status_;
    if (input_ >= 0) close(input_);
    input_ = -1;
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    status_ = WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
    return status_;
}

}  // namespace vga
