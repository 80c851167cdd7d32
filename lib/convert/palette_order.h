#pragma once

#include "lib/convert/picture_file.h"

namespace vgaimg {

// Renumbers the palette from darkest to brightest shown colour (relative luminance, ties kept in
// their old order) and remaps the pixels, so the picture looks the same. Under a palette where
// the index is a heat value, bright parts of the picture then burn hottest.
void order_by_brightness(Picture& picture);

}  // namespace vgaimg
