#include "frontends/recorder/stream_recording.h"

#include <cstdio>
#include <new>

namespace vga {
namespace {

std::string megabytes(std::size_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3g", static_cast<double>(bytes) / 1e6);
    return text;
}

}  // namespace

std::string page_size_problem(std::uint64_t frames, std::size_t stored, std::size_t unpacked,
                              const HtmlLimits& limits) {
    if (stored <= limits.stored && unpacked <= limits.unpacked) return "";
    return "after " + std::to_string(frames) +
           " frames the recording is more than one page holds (at most " +
           megabytes(limits.stored) + " MB of stream, " + megabytes(limits.unpacked) +
           " MB unpacked)";
}

StreamSink::StreamSink(HtmlLimits limits) : limits_(limits) {
    web::ChangeEncoder::header(bytes_);
    recorded_ = bytes_.size();
}

// Takes back an ending, and says whether the stream may grow.
bool StreamSink::room() {
    bytes_.resize(recorded_);
    return problem_.empty();
}

void StreamSink::add(const Frame& frame) {
    take([&] { encoder_.add(frame, bytes_); });
}

// The encoder keeps the frame before: what the player holds.
void StreamSink::repeat(const Frame&) {
    take([&] { web::ChangeEncoder::repeat(bytes_); });
}

// Memory that runs out first (a page's module has at most a few GB) ends
// the recording as its size does, and the programs run on.
void StreamSink::take(const std::function<void()>& append) {
    if (!room()) return;
    try {
        append();
    } catch (const std::bad_alloc&) {
        bytes_.resize(recorded_);
        problem_ = "after " + std::to_string(frames_) + " frames there is no memory for more";
        return;
    }
    ++frames_;
    problem_ = page_size_problem(frames_, 0, bytes_.size(), limits_);
    recorded_ = bytes_.size();
}

std::span<const std::uint8_t> StreamSink::with_ending(const std::optional<Frame>& last) {
    bytes_.resize(recorded_);
    if (last) {
        web::ChangeEncoder encoder = encoder_;
        encoder.add(*last, bytes_);
    }
    return bytes_;
}

void replay(std::span<const std::uint8_t> stream, FrameSink& sink) {
    web::ChangeDecoder decoder(stream);
    bool changed = false;
    bool first = true;
    while (const Frame* frame = decoder.next(&changed)) {
        if (changed || first)
            sink.add(*frame);
        else
            sink.repeat(*frame);
        first = false;
    }
    sink.finish();
}

}  // namespace vga
