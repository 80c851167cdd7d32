// The driver's side of the frame stream.
#pragma once

#include "adapter_file.h"

namespace vga {

// Records the display as the retrace that begins now sees it, as frame
// retraces + 1.  When a recorder takes every frame and is a full ring behind,
// waits (asleep) for it to catch up, or for it to go away.
void publish_frame(AdapterFile& file);

}  // namespace vga
