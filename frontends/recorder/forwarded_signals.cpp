#include "forwarded_signals.h"

#include <atomic>

namespace vga {
namespace {

constexpr int kForwarded[4] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// A signal handler reaches no object, so the one command that signals go
// to is kept here; only one ForwardedSignals is alive at a time.
std::atomic<pid_t> g_target{0};

void forward(int sig) {
    const pid_t target = g_target.load();
    if (target > 0) ::kill(target, sig);
}

sigset_t forwarded_set() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : kForwarded) sigaddset(&set, sig);
    return set;
}

}  // namespace

ForwardedSignals::ForwardedSignals() {
    const sigset_t set = forwarded_set();
    sigprocmask(SIG_BLOCK, &set, &saved_mask_);
    struct sigaction action {};
    action.sa_handler = forward;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < 4; ++i) sigaction(kForwarded[i], &action, &saved_[i]);
}

void ForwardedSignals::forward_to(pid_t pid) {
    g_target.store(pid);
    // What came while the signals were held is delivered, and forwarded, now.
    const sigset_t set = forwarded_set();
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

void ForwardedSignals::drop() { g_target.store(0); }

ForwardedSignals::~ForwardedSignals() {
    const sigset_t set = forwarded_set();
    sigprocmask(SIG_BLOCK, &set, nullptr);
    g_target.store(0);
    for (int i = 0; i < 4; ++i) sigaction(kForwarded[i], &saved_[i], nullptr);
    sigprocmask(SIG_SETMASK, &saved_mask_, nullptr);
}

}  // namespace vga
