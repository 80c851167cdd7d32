// The sink of a recording command (`vga run --record`, `vga record`): a
// target that is a FIFO nobody reads yet is waited for, and the wait is said
// once on standard error, prefixed with the command's name.
#pragma once

#include <memory>
#include <string>

#include "frontends/recorder/frame_sink.h"

namespace vga::cli {

std::unique_ptr<FrameSink> make_recording_sink(const char* command, const std::string& target,
                                               const SinkOptions& options);

// The recording goes to standard output (target "-") and its reader has
// stopped reading (`| head -c 100`): the command ends quietly, as GNU tools do.
bool recording_reader_left(const std::string& target);

}  // namespace vga::cli
