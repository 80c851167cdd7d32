// make-demo-picture OUT.img: draws the project's own demo picture, a sunset
// over the sea, as a 64,896-byte picture file.  The palette is numbered from
// darkest to brightest, so the picture still reads as heat when it burns.
#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "version/version_text.h"

namespace {

constexpr int kW = 320;
constexpr int kH = 200;
constexpr int kHorizon = 128;
constexpr double kPixelAspect = 1.2;  // a pixel is 1.2 times as tall as wide on a 4:3 screen

struct Rgb {
    double r, g, b;
};

Rgb mix(Rgb a, Rgb b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Four 64-entry ramps as drawn, each dark to bright: hills, sky, sea, sun.
std::array<Rgb, 256> make_palette() {
    const Rgb ramps[4][3] = {
        {{4, 2, 10}, {30, 12, 40}, {70, 30, 70}},           // hills in shadow
        {{40, 20, 90}, {200, 70, 110}, {255, 170, 90}},     // sky, violet to orange
        {{10, 30, 80}, {40, 90, 160}, {250, 190, 120}},     // sea, deep to glitter
        {{255, 150, 40}, {255, 220, 90}, {255, 255, 235}},  // sun
    };
    std::array<Rgb, 256> pal{};
    for (int ramp = 0; ramp < 4; ++ramp)
        for (int i = 0; i < 64; ++i) {
            const double t = i / 63.0;
            pal[ramp * 64 + i] = t < 0.5 ? mix(ramps[ramp][0], ramps[ramp][1], t * 2)
                                         : mix(ramps[ramp][1], ramps[ramp][2], t * 2 - 1);
        }
    return pal;
}

int level(double t) { return std::clamp(static_cast<int>(t * 63.0 + 0.5), 0, 63); }

// Ordered dither so the 64-step ramps show no bands.
double dither(int x, int y) {
    static const int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    return (bayer[y & 3][x & 3] + 0.5) / 16.0 - 0.5;
}

std::vector<std::uint8_t> draw() {
    std::vector<std::uint8_t> px(kW * kH);
    const double sun_x = 200, sun_y = 92, sun_r = 26;  // radius in pixel heights
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            const double d = dither(x, y) / 63.0;
            const double dx = (x - sun_x) / kPixelAspect, dy = y - sun_y;
            const double sun = std::sqrt(dx * dx + dy * dy) / sun_r;
            // Hills on the left that slope down into the sea before the sun.
            const double hill = kHorizon - 18 - 14 * std::sin(x * 0.021) -
                                9 * std::sin(x * 0.057 + 1) - 4 * std::sin(x * 0.13) +
                                std::max(0.0, (x - 110) * 0.5);
            int index;
            if (y < kHorizon) {
                if (y > hill) {
                    index = 0 + level(0.15 + 0.5 * (y - hill) / (kHorizon - hill) + d);
                } else if (sun < 1) {
                    index = 192 + level(1 - 0.6 * sun * sun + d);
                } else {
                    const double glow = std::max(0.0, 1 - (sun - 1) / 3);
                    index = 64 + level(0.25 + 0.55 * y / kHorizon + 0.3 * glow * glow + d);
                }
            } else {
                // The sun's path on the water: broken bright streaks.
                const double depth = (y - kHorizon) / double(kH - kHorizon);
                const double path = std::abs(x - sun_x) / (12 + 60 * depth);
                const double wave = 0.5 + 0.5 * std::sin(x * 0.35 + y * 1.7) * std::sin(y * 0.9);
                const double glitter = std::max(0.0, 1 - path) * wave;
                index = 128 + level(0.2 + 0.25 * depth + 0.6 * glitter + d);
            }
            px[y * kW + x] = static_cast<std::uint8_t>(index);
        }
    }
    return px;
}

}  // namespace

constexpr const char* kUsage = "Usage: make-demo-picture OUT.img\n";

int main(int argc, char** argv) {
    const std::string arg = argc == 2 ? argv[1] : "";
    if (arg == "-h" || arg == "--help") {
        std::printf("%sDraws the demo picture, a sunset over the sea, into OUT.img.\n", kUsage);
        return 0;
    }
    if (arg == "--version") {
        std::printf("%s\n", vga::version_text("make-demo-picture").c_str());
        return 0;
    }
    // A name that starts with a dash is taken for an option, not written to.
    if (argc != 2 || arg.empty() || arg[0] == '-') {
        if (argc == 2)
            std::fprintf(stderr, "make-demo-picture: %s: %s\n", arg.c_str(),
                         arg.empty() ? "empty file name" : "unknown option");
        std::fprintf(stderr, "%s", kUsage);
        return 2;
    }
    std::vector<std::uint8_t> file(128, 0);
    const char signature[] = "demo picture";
    std::memcpy(file.data(), signature, sizeof signature);

    const std::array<Rgb, 256> drawn = make_palette();
    std::array<int, 256> order{};  // order[new index] = drawn index
    for (int i = 0; i < 256; ++i) order[i] = i;
    const auto luma = [&](int i) {
        return 0.2126 * drawn[i].r + 0.7152 * drawn[i].g + 0.0722 * drawn[i].b;
    };
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return luma(a) < luma(b); });
    std::array<std::uint8_t, 256> renumber{};
    for (int i = 0; i < 256; ++i) renumber[order[i]] = static_cast<std::uint8_t>(i);

    for (int i : order)
        for (double v : {drawn[i].r, drawn[i].g, drawn[i].b}) {
            const int c6 = std::clamp(static_cast<int>(v / 255.0 * 63.0 + 0.5), 0, 63);
            file.push_back(static_cast<std::uint8_t>(c6 << 2 | c6 >> 4));
        }
    for (std::uint8_t p : draw()) file.push_back(renumber[p]);

    std::ofstream out(argv[1], std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()),
              static_cast<std::streamsize>(file.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "make-demo-picture: cannot write %s: %s\n", argv[1],
                     std::strerror(errno));
        return 1;
    }
    return 0;
}
