/*
 * Waits for an absolute CLOCK_MONOTONIC time, so that a wait restarted after a signal does not
 * grow longer.
 */
#include <time.h>

#include "adapter/retrace_clock.h"

namespace vga {

void sleep_until(std::int64_t ns) {
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
    ts.tv_nsec = static_cast<long>(ns % 1'000'000'000);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) != 0) {
    }
}

}  // namespace vga
