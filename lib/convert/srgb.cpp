#include "lib/convert/srgb.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace vgaimg {

namespace {

float decode(float v) { return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); }

float encode(float v) {
    return v <= 0.0031308f ? v * 12.92f : 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f;
}

const std::array<float, 256>& decode_table() {
    static const std::array<float, 256> table = [] {
        std::array<float, 256> t{};
        for (int i = 0; i < 256; ++i) t[i] = decode(float(i) / 255.0f);
        return t;
    }();
    return table;
}

}  // namespace

float srgb_to_linear(std::uint8_t code) { return decode_table()[code]; }

std::uint8_t linear_to_srgb(float linear) {
    const float v = encode(std::clamp(linear, 0.0f, 1.0f));
    return std::uint8_t(std::lround(v * 255.0f));
}

double relative_luminance(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return 0.2126 * srgb_to_linear(r) + 0.7152 * srgb_to_linear(g) + 0.0722 * srgb_to_linear(b);
}

}  // namespace vgaimg
