// The bytes of an animated GIF (GIF89a), written by one coder of ours for
// the recorder's GIF sink and the web page alike: a header that loops
// forever, then images each with its delay, its own 256-colour table and
// its pixels LZW-compressed (lossless), then the trailer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "adapter/frame.h"
#include "frontends/recorder/gif_timeline.h"
#include "frontends/recorder/recording.h"

namespace vga {

// Signature, screen descriptor (no global table) and the loop extension.
std::vector<std::uint8_t> gif_header(int width, int height);

inline constexpr std::uint8_t kGifTrailer = 0x3B;

// One image as the file holds it: its delay, the image descriptor with its
// colour table, then the compressed pixels from `pixels_at` on.
struct GifImage {
    std::vector<std::uint8_t> bytes;
    std::size_t pixels_at = 0;
};

// `image` shown for `centiseconds`.  The compressed pixels depend on the
// indices alone: with `same` (an earlier image of the same indices) they
// are copied from it instead of compressed again.
GifImage gif_image(const IndexedImage& image, unsigned centiseconds,
                   const GifImage* same = nullptr);

// A GIF recording made in memory, on the thread that adds the frames.
class GifMemorySink : public FrameSink {
  public:
    explicit GifMemorySink(GifSize size = gif_size(0));
    void add(const Frame& frame) override { timeline_.add(frame); }
    void repeat(const Frame&) override { timeline_.repeat(); }
    void finish() override;
    std::optional<std::uint64_t> images() const override { return images_; }
    // Once finished: the whole file, or nothing when no frame came.
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

  private:
    void write(IndexedImage image, unsigned slots);

    GifSize size_;
    std::vector<std::uint8_t> bytes_;
    std::uint64_t images_ = 0;
    IndexedImage last_image_;  // the image written last, and its bytes
    GifImage last_;
    GifTimeline timeline_;
};

}  // namespace vga
