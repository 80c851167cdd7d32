// Animated GIF recording into a file as the run goes (gif_writer.h), the
// images compressed on a few threads.
#pragma once

#include <cstdint>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>

#include "adapter/frame.h"
#include "frontends/recorder/frame_sink.h"
#include "frontends/recorder/gif_timeline.h"
#include "frontends/recorder/gif_writer.h"
#include "lib/files/output_file.h"
#include "lib/pool/encode_pool.h"

namespace vga {

// Images waiting for, or in, compression: enough to keep every thread busy.
inline constexpr std::size_t kGifImagesInFlight = 16;

class GifSink : public FrameSink {
  public:
    // `scale` as for gif_size().
    explicit GifSink(const std::filesystem::path& target, int scale = 0);
    ~GifSink() override;
    void add(const Frame& frame) override { timeline_.add(frame); }
    void repeat(const Frame&) override { timeline_.repeat(); }
    void finish() override;
    std::optional<std::uint64_t> images() const override { return images_written_; }
    std::filesystem::path partial_file() const override { return out_.temporary_path(); }

  private:
    // Sends an image of the timeline to be compressed and written.
    void write(IndexedImage image, unsigned slots);

    GifSize size_;
    OutputFile out_;
    std::uint64_t images_written_ = 0;
    GifTimeline timeline_;
    std::shared_ptr<const IndexedImage> sent_;  // the image last sent to be written
    std::shared_future<GifImage> sent_bytes_;   // the last whose pixels were compressed
    // Compression threads, and the images' bytes still to come.
    EncodePool pool_;
    InOrder<GifImage> images_{pool_, kGifImagesInFlight};
};

}  // namespace vga
