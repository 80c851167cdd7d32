#include "lib/convert/fit_screen.h"

#include <stb_image_resize.h>

#include <algorithm>
#include <cmath>
#include <new>

#include "lib/convert/picture_file.h"
#include "lib/convert/srgb.h"

namespace vgaimg {

namespace {

constexpr double kShownAspect = 4.0 / 3.0;

int rounded_size(double size, int limit) { return std::clamp(int(std::lround(size)), 1, limit); }

void composite_over_black(RgbaImage& image) {
    for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
        std::uint8_t* p = &image.pixels[i];
        if (p[3] != 255) {
            const float alpha = p[3] / 255.0f;
            for (int c = 0; c < 3; ++c) p[c] = linear_to_srgb(srgb_to_linear(p[c]) * alpha);
            p[3] = 255;
        }
    }
}

}  // namespace

Placement place_on_screen(int source_width, int source_height, FitMode mode) {
    const double aspect = double(source_width) / double(source_height);
    Placement p{0, 0, kScreenWidth, kScreenHeight};
    if (mode == FitMode::Fit) {
        if (aspect > kShownAspect) {
            p.height = rounded_size(kScreenHeight * kShownAspect / aspect, kScreenHeight);
        } else {
            p.width = rounded_size(kScreenWidth * aspect / kShownAspect, kScreenWidth);
        }
        p.x = (kScreenWidth - p.width) / 2;
        p.y = (kScreenHeight - p.height) / 2;
    } else if (mode == FitMode::Fill) {
        if (aspect > kShownAspect) {
            const double kept = kShownAspect / aspect;
            p.s0 = float((1 - kept) / 2);
            p.s1 = float(1 - (1 - kept) / 2);
        } else {
            const double kept = aspect / kShownAspect;
            p.t0 = float((1 - kept) / 2);
            p.t1 = float(1 - (1 - kept) / 2);
        }
    }
    return p;
}

RgbaImage fit_to_screen(const RgbaImage& source, FitMode mode) {
    return place_on_screen(source, place_on_screen(source.width, source.height, mode));
}

RgbaImage place_on_screen(const RgbaImage& source, const Placement& p) {
    RgbaImage screen(kScreenWidth, kScreenHeight);
    for (std::size_t i = 3; i < screen.pixels.size(); i += 4) screen.pixels[i] = 255;
    std::uint8_t* target = screen.pixels.data() + (std::size_t(p.y) * kScreenWidth + p.x) * 4;
    const int ok = stbir_resize_region(
        source.pixels.data(), source.width, source.height, source.width * 4, target, p.width,
        p.height, kScreenWidth * 4, STBIR_TYPE_UINT8, 4, 3, 0, STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP,
        STBIR_FILTER_DEFAULT, STBIR_FILTER_DEFAULT, STBIR_COLORSPACE_SRGB, nullptr, p.s0, p.t0,
        p.s1, p.t1);
    if (!ok) throw std::bad_alloc();
    composite_over_black(screen);
    return screen;
}

}  // namespace vgaimg
