// Wakes the frame readers of an adapter the moment a command ends, so that
// a recorder waiting for the next frame sees at once that none will come
// instead of sleeping out its timeout (50 ms at the end of every run).
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

namespace vga {

class EndWake {
  public:
    // Watches the child whose pidfd is `pidfd` (ours to keep) on a thread
    // of its own; bumps and wakes `frame_signal` when it ends.  Without a
    // pidfd (an old kernel: -1) it does nothing and the readers' timeouts
    // serve as before.
    EndWake(int pidfd, std::atomic<std::uint32_t>& frame_signal);
    ~EndWake();  // stops watching
    // True once it has ended, and set before the wake: for FrameReader::next,
    // which then stops waiting.
    const std::atomic<bool>& ended() const { return ended_; }
    EndWake(const EndWake&) = delete;
    EndWake& operator=(const EndWake&) = delete;

  private:
    void watch(std::atomic<std::uint32_t>& frame_signal);

    int pidfd_;
    int stop_ = -1;  // an eventfd the destructor writes
    std::atomic<bool> ended_{false};
    std::thread thread_;
};

}  // namespace vga
