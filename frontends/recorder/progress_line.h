// A one-line progress report for recordings on a terminal: it appears once
// a recording has taken a second, is rewritten at most ten times a second
// and ends with a newline when the recording is done.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace vga {

class ProgressLine {
  public:
    using Clock = std::chrono::steady_clock;

    // Shows progress on standard error when it is a terminal, else nothing.
    static ProgressLine for_stderr(std::string target);
    // Shows progress on `out` (when `enabled`), reading the time from `now`.
    ProgressLine(std::string target, std::FILE* out, bool enabled,
                 std::function<Clock::time_point()> now = Clock::now);
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // Frames recorded so far; hook it to RunOptions::on_frame.
    void update(std::uint64_t frames);
    // Prints the final count and ends the line, if a line was shown.
    void finish();

  private:
    void print(std::uint64_t frames);

    std::string target_;
    std::FILE* out_;
    bool enabled_;
    std::function<Clock::time_point()> now_;
    Clock::time_point start_;
    Clock::time_point last_print_{};
    std::uint64_t frames_ = 0;
    bool shown_ = false;
};

}  // namespace vga
