// Animated GIF recording: every shown frame with its own 256-colour table,
// pixels exact, LZW-compressed (lossless), on the 2 cs grid of gif_timeline.h.
#pragma once

#include <cstdint>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <vector>

#include "adapter/frame.h"
#include "frontends/recorder/frame_sink.h"
#include "frontends/recorder/gif_timeline.h"
#include "lib/files/output_file.h"
#include "lib/pool/encode_pool.h"

struct GifFileType;

namespace vga {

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
    // Sends an image of the timeline to be compressed and written.
    void write(IndexedImage image, unsigned slots);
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
    std::uint64_t images_written_ = 0;
    GifTimeline timeline_{
        [this](IndexedImage image, unsigned slots) { write(std::move(image), slots); }};
    std::shared_ptr<const IndexedImage> sent_;  // the image last sent to be written
    std::shared_future<GifImage> sent_bytes_;   // the last whose pixels were compressed
    // Compression threads, and the images' bytes still to come.
    EncodePool pool_;
    InOrder<GifImage> images_{pool_, kGifImagesInFlight};
};

}  // namespace vga
