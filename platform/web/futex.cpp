// One program and its page share one thread on the web: nobody else can
// change a word while the program waits on it, so a wait is a sleep that
// lets the page run, and there is nobody to wake.
#include "adapter/futex.h"

#include "adapter/retrace_clock.h"

namespace vga {

void futex_wait(const std::atomic<std::uint32_t>& word, std::uint32_t expected,
                std::chrono::nanoseconds timeout) {
    if (word.load() == expected && timeout.count() > 0)
        sleep_until(monotonic_ns() + timeout.count());
}

void futex_wake_all(std::atomic<std::uint32_t>&) {}

}  // namespace vga
