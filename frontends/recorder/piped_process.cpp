#include "piped_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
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
    error_file_ = memfd_create("encoder-errors", MFD_CLOEXEC);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
    if (error_file_ >= 0) posix_spawn_file_actions_adddup2(&actions, error_file_, STDERR_FILENO);
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);

    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    const int error =
        posix_spawnp(&pid_, name_.c_str(), &actions, &attributes, args.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[0]);
    if (error != 0) {
        close(fds[1]);
        if (error_file_ >= 0) close(error_file_);
        error_file_ = -1;
        if (error == ENOENT) throw ProgramMissing(name_ + " is not installed (not found on PATH)");
        throw std::runtime_error("cannot start " + name_ + ": " + describe_errno(error));
    }
    input_ = fds[1];
}

PipedProcess::~PipedProcess() {
    if (pid_ > 0) finish();
    if (error_file_ >= 0) close(error_file_);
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
    if (error_file_ >= 0) {
        char buffer[4096];
        ssize_t n;
        off_t at = 0;
        while ((n = pread(error_file_, buffer, sizeof buffer, at)) > 0) {
            errors_.append(buffer, static_cast<std::size_t>(n));
            at += n;
        }
    }
    return status_;
}

std::string PipedProcess::last_error_line() const {
    std::string text = errors_;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    const std::size_t start = text.find_last_of("\r\n");
    return start == std::string::npos ? text : text.substr(start + 1);
}

}  // namespace vga
