// A recording as one self-contained web page that replays it: the change
// stream (palette, memory and mode changes a frame), compressed and built
// into the page with its player.  The page is written whole at the end, or
// not at all: a stream that grows too large for one page stops the
// recording with an error, and nothing is written.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "frontends/recorder/frame_sink.h"
#include "frontends/recorder/stream_recording.h"
#include "frontends/web/change_stream.h"
#include "frontends/web/deflate_buffer.h"
#include "lib/files/output_file.h"

namespace vga {

class HtmlSink : public FrameSink {
  public:
    explicit HtmlSink(std::filesystem::path target, HtmlLimits limits = {},
                      std::chrono::system_clock::time_point now = std::chrono::system_clock::now());
    void set_command(const std::vector<std::string>& argv) override;
    void add(const Frame& frame) override;
    void repeat(const Frame& frame) override;
    void finish() override;
    std::filesystem::path partial_file() const override { return out_.temporary_path(); }

  private:
    void take(const std::vector<std::uint8_t>& records);
    void check_size(std::size_t stored) const;

    std::filesystem::path target_;
    OutputFile out_;
    HtmlLimits limits_;
    std::size_t unpacked_ = 0;
    std::string recorded_at_;
    std::vector<std::string> command_;
    web::ChangeEncoder encoder_;
    web::DeflateBuffer stream_;
    std::vector<std::uint8_t> bytes_;  // one frame's records, reused
    std::uint64_t frames_ = 0;
};

}  // namespace vga
