// A recording as text: one digest line a frame (see frame_digest.h).
#pragma once

#include <filesystem>
#include <fstream>

#include "frame_sink.h"

namespace vga {

class DigestSink : public FrameSink {
  public:
    explicit DigestSink(const std::filesystem::path& file);
    void add(const Frame& frame) override;
    void finish() override;

  private:
    std::filesystem::path file_;
    std::ofstream out_;
};

}  // namespace vga
