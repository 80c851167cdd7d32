/*
 * Prints a running frame count that overwrites itself on one terminal line. update() remembers the
 * newest count and prints it only when enough time has passed; finish() prints the last count and
 * ends the line.
 */
#include "frontends/recorder/progress_line.h"

#include <unistd.h>

#include "adapter/retrace_rate.h"

namespace vga {
namespace {

constexpr auto kQuietStart = std::chrono::seconds(1);
constexpr auto kReprintEvery = std::chrono::milliseconds(100);

}  // namespace

ProgressLine ProgressLine::for_stderr(std::string target) {
    return ProgressLine(std::move(target), stderr, isatty(STDERR_FILENO) == 1);
}

ProgressLine::ProgressLine(std::string target, std::FILE* out, bool enabled,
                           std::function<Clock::time_point()> now)
    : target_(std::move(target)),
      out_(out),
      enabled_(enabled),
      now_(std::move(now)),
      start_(now_()) {}

ProgressLine::~ProgressLine() { finish(); }

void ProgressLine::update(std::uint64_t frames) {
    // Stored before the early returns, so finish() shows the true total even when the latest
    // updates were not printed.
    frames_ = frames;
    if (!enabled_) return;
    const Clock::time_point now = now_();
    if (now - start_ < kQuietStart || now - last_print_ < kReprintEvery) return;
    last_print_ = now;
    print(frames);
}

void ProgressLine::finish() {
    if (!shown_) return;
    print(frames_);
    std::fputc('\n', out_);
    std::fflush(out_);
    // Makes a second call do nothing, as when the destructor runs after an explicit finish().
    shown_ = false;
}

void ProgressLine::print(std::uint64_t frames) {
    // \r and clear-to-end keep it one line however the count's width changes.
    std::fprintf(out_, "\rrecording %s: %llu frames (%.1f s of display)\033[K", target_.c_str(),
                 static_cast<unsigned long long>(frames), static_cast<double>(frames) / kRefreshHz);
    std::fflush(out_);
    shown_ = true;
}

}  // namespace vga
