#pragma once

#include "lib/convert/rgba_image.h"

namespace vgaimg {

// How an image meets the screen, which shows 320x200 pixels on a 4:3 tube, so that each pixel is
// 1.2 times taller than wide. Fit and Fill keep shapes (a circle stays round on the screen).
enum class FitMode {
    Fit,      // the whole image, black bars where its shape differs from 4:3
    Fill,     // the whole screen, the image's excess cropped evenly from both sides
    Stretch,  // the whole image over the whole screen, shapes distorted
};

// Where the image goes: the target rectangle on the 320x200 screen and the part of the source
// it shows, as fractions of the source's width and height.
struct Placement {
    int x = 0, y = 0, width = 0, height = 0;
    float s0 = 0, t0 = 0, s1 = 1, t1 = 1;
    bool operator==(const Placement&) const = default;
};

Placement place_on_screen(int source_width, int source_height, FitMode mode);

// Resamples the source (square pixels) into a 320x200 screen image in linear light, composited
// over black: transparent parts and bars are black, as the screen behind them is.
RgbaImage fit_to_screen(const RgbaImage& source, FitMode mode);

// The same for a placement worked out beforehand, whose fractions (s0 .. t1) are of `source`:
// how an image already cropped and shrunk towards the screen meets it.
RgbaImage place_on_screen(const RgbaImage& source, const Placement& placement);

}  // namespace vgaimg
