#include "lib/process/signal_scope.h"

#include <atomic>

namespace vga {
namespace {

// A handler reaches no object: the scope that has the signals keeps its
// state here, and one made inside it saves and restores it.
std::atomic<pid_t> g_target{0};
volatile sig_atomic_t g_came = 0;

void on_signal(int sig) {
    if (g_came == 0) g_came = sig;
    // Never group 1 or 0: kill(-1) would reach every process we may signal.
    const pid_t target = g_target.load();
    if (target > 1) ::kill(-target, sig);
}

}  // namespace

SignalScope::SignalScope(std::initializer_list<int> signals, Action action)
    : signals_(signals), saved_(signals.size()) {
    sigemptyset(&set_);
    for (int sig : signals_) sigaddset(&set_, sig);
    sigprocmask(SIG_SETMASK, nullptr, &saved_mask_);
    if (action != Action::Ignore) {
        saves_state_ = true;
        saved_target_ = g_target.exchange(0);
        saved_came_ = g_came;
        g_came = 0;
    }
    struct sigaction taken {};
    taken.sa_handler = action == Action::Ignore ? SIG_IGN : on_signal;
    taken.sa_flags = action == Action::Note ? SA_RESTART : 0;
    sigemptyset(&taken.sa_mask);
    for (std::size_t i = 0; i < signals_.size(); ++i) sigaction(signals_[i], &taken, &saved_[i]);
}

SignalScope::~SignalScope() {
    sigprocmask(SIG_BLOCK, &set_, nullptr);
    if (saves_state_) {
        g_target.store(saved_target_);
        // What came meanwhile came for the scope outside too.
        if (saved_came_ != 0) g_came = saved_came_;
    }
    for (std::size_t i = 0; i < signals_.size(); ++i) sigaction(signals_[i], &saved_[i], nullptr);
    sigprocmask(SIG_SETMASK, &saved_mask_, nullptr);
}

void SignalScope::hold() { sigprocmask(SIG_BLOCK, &set_, nullptr); }

void SignalScope::forward_to_group(pid_t group) {
    g_target.store(group);
    // What came while the signals were held is delivered, and forwarded, now.
    sigprocmask(SIG_UNBLOCK, &set_, nullptr);
}

void SignalScope::drop() { g_target.store(0); }

int SignalScope::came() const {
    if (g_came != 0) return g_came;
    sigset_t waiting;
    if (sigpending(&waiting) != 0) return 0;
    for (int sig : signals_)
        if (sigismember(&waiting, sig) == 1) return sig;
    return 0;
}

}  // namespace vga
