#include "lib/digest/deferred_digests.h"

#include <cstring>

namespace vga {
namespace {

// Whether two blocks hold the same bytes, eight at a time: the C library's
// memcmp takes one at a time in WebAssembly, and this runs on every frame.
bool same_bytes(const void* a, const void* b, std::size_t size) {
    const auto* x = static_cast<const unsigned char*>(a);
    const auto* y = static_cast<const unsigned char*>(b);
    std::size_t at = 0;
    for (; at + 8 <= size; at += 8) {
        std::uint64_t u, v;
        std::memcpy(&u, x + at, 8);
        std::memcpy(&v, y + at, 8);
        if (u != v) return false;
    }
    for (; at < size; ++at)
        if (x[at] != y[at]) return false;
    return true;
}

}  // namespace

DeferredDigests::DeferredDigests(std::size_t most_screens, std::size_t most_frames)
    : most_screens_(most_screens), most_frames_(most_frames) {}

void DeferredDigests::add(const Frame& frame) {
    const bool same_screen =
        !screens_.empty() &&
        same_bytes(screens_.back().pixels.data(), frame.pixels.data(), sizeof frame.pixels) &&
        same_bytes(screens_.back().text.data(), frame.text.data(), sizeof frame.text);
    if (waiting_.size() == most_frames_ || (!same_screen && screens_.size() == most_screens_))
        hash_waiting();
    if (screens_.empty() || !same_screen) screens_.push_back({frame.pixels, frame.text});
    waiting_.push_back({frame.number, frame.mode, frame.pel_mask, frame.dac, screens_.size() - 1});
}

const std::string& DeferredDigests::lines() {
    hash_waiting();
    return lines_;
}

std::string DeferredDigests::line_after(const Frame& frame) {
    hash_waiting();
    FrameDigests digests = digests_;
    return digests.line(frame);
}

void DeferredDigests::hash_waiting() {
    std::size_t copied = screens_.size();  // the screen scratch_ holds, none yet
    for (const Waiting& w : waiting_) {
        scratch_.number = w.number;
        scratch_.mode = w.mode;
        scratch_.pel_mask = w.pel_mask;
        scratch_.dac = w.dac;
        if (w.screen != copied) {
            scratch_.pixels = screens_[w.screen].pixels;
            scratch_.text = screens_[w.screen].text;
            copied = w.screen;
        }
        lines_ += digests_.line(scratch_) + '\n';
    }
    waiting_.clear();
    screens_.clear();
}

}  // namespace vga
