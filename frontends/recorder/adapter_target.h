// A recording must never be written over the adapter it records: not the
// file itself, nor a link to it, nor a frame in a folder that is one.
#pragma once

#include <string>

#include "adapter/adapter_file.h"

namespace vga {

// Throws std::runtime_error naming both when `target` is, or holds as a
// frame, the adapter's file.
void refuse_adapter_target(const std::string& target, const AdapterFile& adapter);

}  // namespace vga
