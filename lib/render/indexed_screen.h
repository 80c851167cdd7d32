// What the screen shows as palette indices, at any size: the picture every
// paletted target draws (`vga shot`, PNG folders, GIF, video), so that they
// agree dot for dot.  Mode 13h is its 320x200 pixels through the pel mask;
// the text screen is its 720x400 dots in the font (9x16 cells), in the DAC
// entries of the 16 text colours through the pel mask; any other mode is
// black.
#pragma once

#include "adapter/frame.h"

namespace vga {

// The frame at width x height.  Each dot is the screen's dot nearest its
// centre; where one dot covers several of the text screen's (a picture
// smaller than 720x400), it shows a lit glyph dot among them, if any, so
// that thin strokes stay.  rgb is the DAC, its components expanded.
IndexedImage render(const Frame& frame, int width = kWidth, int height = kHeight);

}  // namespace vga
