#pragma once

#include "lib/convert/picture_file.h"
#include "lib/convert/rgba_image.h"

namespace vgaimg {

// Reduces a 320x200 opaque screen image to 256 colours as the 6-bit DAC will show them: every
// palette component is a 6-bit value stored as (c << 2) | (c >> 4), and remapping and dithering
// work against those exact colours. dither_level runs from 0 (none) to 1 (full error diffusion).
// Black is always in the palette, so bars and black backgrounds stay exactly black.
Picture quantize(const RgbaImage& screen, float dither_level);

}  // namespace vgaimg
