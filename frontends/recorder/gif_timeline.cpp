#include "frontends/recorder/gif_timeline.h"

#include "adapter/retrace_rate.h"
#include "lib/render/indexed_screen.h"

namespace vga {
namespace {

// A slot is 2 cs, i.e. 50 slots a second.
constexpr std::uint64_t kSlotsPerSecond = 50;
constexpr unsigned kMaxSlotsPerImage = 65535 / kGifCentisecondsPerSlot;

bool same_picture(const IndexedImage& a, const IndexedImage& b) {
    return a.index == b.index && a.rgb == b.rgb;
}

}  // namespace

GifSize gif_size(int scale) {
    return scale ? GifSize{320 * scale, 240 * scale} : GifSize{kWidth, kHeight};
}

std::uint64_t gif_slot(std::uint64_t index) {
    return index * kSlotsPerSecond * 1000 / kRetraceMilliHertz;
}

// As add() with the frame before, without looking at it again: the frame
// dropped before, or else the pending image, shows it.
void GifTimeline::repeat() {
    const std::uint64_t index = frames_++;
    if (index > 0 && gif_slot(index) == gif_slot(index - 1)) {
        if (!dropped_last_) dropped_repeat_ = true;
        return;
    }
    dropped_repeat_ = false;
    if (dropped_last_) {
        const Frame shown = std::move(*dropped_last_);
        dropped_last_.reset();
        keep(shown);
    } else {
        keep_pending();
    }
}

// The pending image's picture once more.
void GifTimeline::keep_pending() {
    if (pending_slots_ < kMaxSlotsPerImage) {
        ++pending_slots_;
        return;
    }
    const Frame shown = *pending_frame_;
    keep(shown);
}

void GifTimeline::add(const Frame& frame) {
    const std::uint64_t index = frames_++;
    if (index > 0 && gif_slot(index) == gif_slot(index - 1)) {  // slot already shown
        dropped_last_ = frame;
        dropped_repeat_ = false;
        return;
    }
    dropped_last_.reset();
    dropped_repeat_ = false;
    keep(frame);
}

// A frame that shows what the pending image's frame showed lengthens that
// image without being drawn again.
void GifTimeline::keep(const Frame& frame) {
    const bool room = pending_ && pending_slots_ < kMaxSlotsPerImage;
    if (room && *pending_frame_ == frame) {
        ++pending_slots_;
        return;
    }
    IndexedImage image = render(frame, size_.width, size_.height);
    if (room && same_picture(*pending_, image)) {
        ++pending_slots_;
        return;
    }
    if (pending_) emit_(std::move(*pending_), pending_slots_);
    pending_ = std::move(image);
    pending_frame_ = frame;
    pending_slots_ = 1;
}

void GifTimeline::finish() {
    // The picture the run ended on is shown even when its slot was taken.
    if (dropped_last_) keep(*dropped_last_);
    if (dropped_repeat_) keep_pending();
    dropped_last_.reset();
    dropped_repeat_ = false;
    if (pending_) emit_(std::move(*pending_), pending_slots_);
    pending_.reset();
}

}  // namespace vga
