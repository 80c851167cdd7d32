#include "frontends/recorder/end_wake.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "adapter/futex.h"

namespace vga {

EndWake::EndWake(int pidfd, std::atomic<std::uint32_t>& frame_signal) : pidfd_(pidfd) {
    stop_ = ::eventfd(0, EFD_CLOEXEC);
    if (pidfd_ < 0 || stop_ < 0) return;
    // Every signal blocked, so that those meant for the run reach the main
    // thread; all but SIGBUS, which its touch of a cut-short adapter file
    // raises and which must reach the handler that mends it.
    sigset_t all, kept;
    sigfillset(&all);
    sigdelset(&all, SIGBUS);
    pthread_sigmask(SIG_BLOCK, &all, &kept);
    thread_ = std::thread([this, &frame_signal] { watch(frame_signal); });
    pthread_sigmask(SIG_SETMASK, &kept, nullptr);
}

EndWake::~EndWake() {
    if (thread_.joinable()) {
        // An eventfd's counter takes a write of 1 unless it is about to overflow.
        [[maybe_unused]] const int wrote = ::eventfd_write(stop_, 1);
        thread_.join();
    }
    if (stop_ >= 0) ::close(stop_);
}

void EndWake::watch(std::atomic<std::uint32_t>& frame_signal) {
    pollfd fds[2] = {{pidfd_, POLLIN, 0}, {stop_, POLLIN, 0}};
    // With every signal blocked, poll ends only on one of the two.
    if (::poll(fds, 2, -1) <= 0 || fds[0].revents == 0) return;
    ended_.store(true);
    frame_signal.fetch_add(1);
    futex_wake_all(frame_signal);
}

}  // namespace vga
