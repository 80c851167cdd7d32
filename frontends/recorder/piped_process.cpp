#include "piped_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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
    // Several frames a wake-up rather than a third of one: a larger pipe
    // where the system allows it (the default stays otherwise).
    fcntl(fds[1], F_SETPIPE_SZ, 1 << 20);
    error_file_ = memfd_create("encoder-errors", MFD_CLOEXEC);
    ChildSetup setup;
    setup.argv = argv;
    setup.env = our_environment();
    setup.in = Stream::descriptor(fds[0]);
    if (error_file_ >= 0) setup.err = Stream::descriptor(error_file_);
    setup.only_standard_streams = true;
    setup.own_process_group = true;
    // A file grown past the size limit is an error it reports, as we do.
    setup.keep_ignored_signals = true;
    try {
        process_ = std::make_unique<ChildCommand>(setup);
    } catch (const CommandNotStarted& failed) {
        close(fds[0]);
        close(fds[1]);
        if (error_file_ >= 0) close(error_file_);
        error_file_ = -1;
        if (failed.error() == ENOENT)
            throw ProgramMissing(name_ + " is not installed (not found on PATH)");
        throw std::runtime_error("cannot start " + name_ + ": " + describe_errno(failed.error()));
    }
    close(fds[0]);
    input_ = fds[1];
}

PipedProcess::~PipedProcess() {
    if (process_) finish();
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
    if (!process_) return status_;
    if (input_ >= 0) close(input_);
    input_ = -1;
    status_ = process_->wait();
    process_.reset();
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
