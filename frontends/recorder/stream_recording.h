// A recording kept as its change stream (frontends/web/change_stream.h),
// uncompressed, in memory: what the live page keeps while programs run, a
// few bytes a frame, from which its GIF and page are made when saved.  It
// is bounded as a recording to a web page is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "frontends/recorder/recording.h"
#include "frontends/web/change_stream.h"

namespace vga {

// What one page may hold.  The browser keeps the whole stream in memory,
// unpacked, to seek in it.
struct HtmlLimits {
    std::size_t stored = 100'000'000;      // compressed, in the page
    std::size_t unpacked = 1'000'000'000;  // as the player unpacks it
};

// Why a page cannot hold a recording of `frames` frames whose stream is
// `stored` bytes compressed and `unpacked` bytes as played, or "" when it can.
std::string page_size_problem(std::uint64_t frames, std::size_t stored, std::size_t unpacked,
                              const HtmlLimits& limits);

class StreamSink : public FrameSink {
  public:
    explicit StreamSink(HtmlLimits limits = {});
    void add(const Frame& frame) override;
    void repeat(const Frame& frame) override;  // one byte
    void finish() override {}

    // Once the stream has grown past what a page holds, why (and no frame
    // is kept from then on); else "".
    const std::string& problem() const { return problem_; }
    std::uint64_t frames() const { return frames_; }
    // The stream of the frames so far, then `last` when there is one; the
    // recording goes on as if `last` had not come.  Valid until the next call.
    std::span<const std::uint8_t> with_ending(const std::optional<Frame>& last);

  private:
    bool room();
    void take(const std::function<void()>& append);

    HtmlLimits limits_;
    web::ChangeEncoder encoder_;
    std::vector<std::uint8_t> bytes_;
    std::size_t recorded_ = 0;  // bytes_ past this are an ending, taken back
    std::uint64_t frames_ = 0;
    std::string problem_;
};

// The frames of a change stream, in order, to `sink`, which is then
// finished: a frame without records as a repeat.
void replay(std::span<const std::uint8_t> stream, FrameSink& sink);

}  // namespace vga
