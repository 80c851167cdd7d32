// Lossless PNG recordings: one file a frame into a folder, or the last
// frame alone into one file.
#pragma once

#include <filesystem>
#include <future>
#include <memory>
#include <vector>

#include "frontends/recorder/frame_folder.h"
#include "frontends/recorder/frame_sink.h"
#include "lib/pool/encode_pool.h"

namespace vga {

// A folder's frames are compressed for speed (zlib level 1: a quarter the
// time of the default, files about a quarter larger), a few at a time.
inline constexpr int kFolderPngLevel = 1;
inline constexpr std::size_t kPngFramesInFlight = 16;

class PngFolderSink : public FrameSink {
  public:
    // `scale` as for write_capture: 0 for 320x200 paletted frames.
    PngFolderSink(std::filesystem::path folder, int scale)
        : folder_(std::move(folder)), scale_(scale) {}
    // Unfinished: the frames not yet being written are dropped, and those
    // being written waited for.
    ~PngFolderSink() override;
    void add(const Frame& frame) override;  // 000001.png, 000002.png, ...
    // The file before it again, unscaled; scaled frames are drawn anew.
    void repeat(const Frame& frame) override;
    // Removes the frames a longer earlier recording left past the last one,
    // so that the folder's frames are this recording's alone.
    void finish() override;

  private:
    FrameFolder folder_;
    int scale_;
    std::uint64_t count_ = 0;
    // Paletted frames whose indices equal the frame before them (a fade, a
    // still picture) take its compressed file and change only the palette.
    std::shared_ptr<const Frame> previous_;
    std::shared_future<std::vector<unsigned char>> previous_png_;
    std::shared_future<std::vector<unsigned char>> shown_png_;  // the last file's bytes
    // The threads, and the frames in flight.
    EncodePool pool_;
    InOrder<void> written_{pool_, kPngFramesInFlight};
};

class LastPngSink : public FrameSink {
  public:
    // Throws FileError at once when no file can be made beside `file`, so
    // that a long run does not end in that error.
    LastPngSink(std::filesystem::path file, int scale);
    void add(const Frame& frame) override;
    void repeat(const Frame&) override {}  // the frame kept shows it
    void finish() override;                // writes the last frame, or fails when there was none
    std::optional<std::uint64_t> images() const override { return 1; }

  private:
    std::filesystem::path file_;
    int scale_;
    Frame last_;
    bool any_ = false;
};

}  // namespace vga
