// Animated GIF recording: every shown frame with its own 256-colour table,
// pixels exact, LZW-compressed (lossless).  GIF delays count centiseconds and
// browsers stretch any delay under 2 cs, so the 70.086 Hz retraces are laid
// on a 2 cs grid: a frame is kept when it is the first to begin in its 2 cs
// slot, and the others (2 of every 7) are dropped, except the last frame,
// which shows what the run ended on.  Kept frames that look the same as the
// one before only lengthen its delay.
#pragma once

#include <cstdint>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <vector>

#include "encode_pool.h"
#include "frame.h"
#include "frame_sink.h"
#include "output_file.h"

struct GifFileType;

namespace vga {

// The 2 cs slot in which retrace `index` (0 for the first) of a recording
// begins; a frame is kept when its slot differs from its predecessor's.
std::uint64_t gif_slot(std::uint64_t index);

// One image's bytes in the file, and where its compressed pixels begin.
struct GifImage {
    std::vector<unsigned char> bytes;
    std::size_t pixels_at = 0;
};

// Images waiting for, or in, compression: enough to keep every thread busy.
inline constexpr std::size_t kGifImagesInFlight = 16;

class GifSink : public FrameSink {
  public:
    // With a scale, frames are 320*scale x 240*scale, the 4:3 shape: columns
    // repeated `scale` times and rows the nearest (1.2*scale on average), so
    // every frame keeps its own 256 colours.
    explicit GifSink(const std::filesystem::path& target, int scale = 0);
    ~GifSink() override;
    void add(const Frame& frame) override;
    void finish() override;
    std::optional<std::uint64_t> images() const override { return images_written_; }
    std::filesystem::path partial_file() const override { return out_.temporary_path(); }

  private:
    void keep(const Frame& frame);
    void write_pending();
    void write_image(const std::vector<unsigned char>& bytes);
    [[noreturn]] void fail(int error) const;
    static int write_bytes(GifFileType* gif, const unsigned char* bytes, int size);

    struct GifCloser {
        void operator()(GifFileType* gif) const;
    };
    std::filesystem::path target_;
    int scale_;
    int width_, height_;
    OutputFile out_;
    int write_error_ = 0;      // errno of the write that failed, for the message
    bool discarding_ = false;  // an unfinished file is not written on
    std::unique_ptr<GifFileType, GifCloser> gif_;
    std::uint64_t frames_ = 0;
    std::uint64_t images_written_ = 0;
    std::optional<IndexedImage> pending_;       // kept, waiting for its delay
    std::optional<Frame> pending_frame_;        // a frame that pending_ shows
    unsigned pending_slots_ = 0;                // 2 cs slots it covers so far
    std::optional<Frame> dropped_last_;         // the latest frame, when it was dropped
    std::shared_ptr<const IndexedImage> sent_;  // the image last sent to be written
    std::shared_future<GifImage> sent_bytes_;   // the last whose pixels were compressed
    // Compression threads, and the images' bytes still to come.
    EncodePool pool_;
    InOrder<GifImage> images_{pool_, kGifImagesInFlight};
};

}  // namespace vga
