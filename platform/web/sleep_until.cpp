// Sleeping on the web gives the page its turn: the program's stack is put
// aside (asyncify) until the browser's timer wakes it.
#include <emscripten.h>

#include "adapter/retrace_clock.h"

namespace vga {

void sleep_until(std::int64_t ns) {
    // A timer fires a whole millisecond at best, and never early: wait in
    // rounded-up steps until the time has come.
    for (std::int64_t now = monotonic_ns(); now < ns; now = monotonic_ns())
        emscripten_sleep(static_cast<unsigned>((ns - now + 999'999) / 1'000'000));
}

}  // namespace vga
