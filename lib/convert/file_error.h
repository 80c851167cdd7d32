// The converter names the file in its errors with the project's one
// FileError ("FILE: reason"), the class its output files throw too.
#pragma once

#include "lib/files/output_file.h"

namespace vgaimg {

using vga::FileError;

}  // namespace vgaimg
