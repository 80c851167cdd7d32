#pragma once

#include <cstdint>

namespace vgaimg {

// The sRGB transfer curve, for work that must add up light rather than code values.
float srgbToLinear(std::uint8_t code);
std::uint8_t linearToSrgb(float linear);

// Relative luminance (Rec. 709 primaries) of an sRGB colour, 0 for black to 1 for white.
double relativeLuminance(std::uint8_t r, std::uint8_t g, std::uint8_t b);

}  // namespace vgaimg
