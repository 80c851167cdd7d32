#include "stop_signals.h"

namespace vga {
namespace {

constexpr int kStopSignals[3] = {SIGINT, SIGTERM, SIGHUP};

// A handler reaches no object; one StopSignals is alive at a time.
volatile sig_atomic_t g_stop = 0;

void note_stop(int) { g_stop = 1; }

}  // namespace

StopSignals::StopSignals() {
    g_stop = 0;
    struct sigaction action {};
    action.sa_handler = note_stop;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < 3; ++i) sigaction(kStopSignals[i], &action, &saved_[i]);
}

StopSignals::~StopSignals() {
    for (int i = 0; i < 3; ++i) sigaction(kStopSignals[i], &saved_[i], nullptr);
}

bool StopSignals::stopped() const { return g_stop != 0; }

}  // namespace vga
