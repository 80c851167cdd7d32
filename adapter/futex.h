// Sleeping on a 32-bit word in the shared mapping, across processes.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace vga {

// Sleeps while `word` still holds `expected`, at most `timeout`.
void futex_wait(const std::atomic<std::uint32_t>& word, std::uint32_t expected,
                std::chrono::nanoseconds timeout);
void futex_wake_all(std::atomic<std::uint32_t>& word);

}  // namespace vga
