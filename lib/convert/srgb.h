#pragma once

#include <cstdint>

namespace vgaimg {

// The sRGB transfer curve, for work that must add up light rather than code values.
float srgb_to_linear(std::uint8_t code);
std::uint8_t linear_to_srgb(float linear);

// Relative luminance (Rec. 709 primaries) of an sRGB colour, 0 for black to 1 for white.
double relative_luminance(std::uint8_t r, std::uint8_t g, std::uint8_t b);

}  // namespace vgaimg
