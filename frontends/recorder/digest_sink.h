// A recording as text: one digest line a frame (see frame_digest.h).
#pragma once

#include <filesystem>

#include "frontends/recorder/frame_sink.h"
#include "lib/digest/frame_digest.h"
#include "lib/files/output_file.h"

namespace vga {

class DigestSink : public FrameSink {
  public:
    explicit DigestSink(const std::filesystem::path& file);
    void add(const Frame& frame) override;
    void finish() override;
    std::filesystem::path partial_file() const override { return out_.temporary_path(); }

  private:
    OutputFile out_;
    FrameDigests digests_;
};

}  // namespace vga
