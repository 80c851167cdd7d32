// The quantiser where libimagequant cannot be built (the web page): median
// cut over the colours as the 6-bit DAC can show them, refined by a few
// rounds of k-means, then a remap with Floyd-Steinberg error diffusion
// scaled by the dithering level.  Black is always entry 0.
#include <algorithm>
#include <array>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "lib/convert/quantize.h"

namespace vgaimg {

namespace {

constexpr int kLevels = 64;  // DAC steps per component
constexpr int kRefineRounds = 6;

struct Colour {
    float r = 0, g = 0, b = 0;  // 8-bit sRGB scale
};

float distance(const Colour& a, const Colour& b) {
    const float dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
    return dr * dr + dg * dg + db * db;
}

// One distinct DAC colour of the image and how many pixels have it.
struct Bin {
    Colour mean;  // of the 8-bit pixels that fall in it
    std::uint32_t count = 0;
};

struct Box {
    std::vector<const Bin*> bins;
    double score() const {
        if (bins.size() < 2) return 0;
        double n = 0, sum[3] = {}, squares[3] = {};
        for (const Bin* b : bins) {
            const double c[3] = {b->mean.r, b->mean.g, b->mean.b};
            n += b->count;
            for (int k = 0; k < 3; ++k) {
                sum[k] += c[k] * b->count;
                squares[k] += c[k] * c[k] * b->count;
            }
        }
        double variance = 0;
        for (int k = 0; k < 3; ++k) variance += squares[k] - sum[k] * sum[k] / n;
        return variance;
    }
};

float component(const Bin* b, int axis) {
    return axis == 0 ? b->mean.r : axis == 1 ? b->mean.g : b->mean.b;
}

// Splits a box at the pixel-weighted median of its widest axis.
std::pair<Box, Box> split(Box box) {
    int axis = 0;
    float widest = -1;
    for (int k = 0; k < 3; ++k) {
        const auto [lo, hi] = std::minmax_element(
            box.bins.begin(), box.bins.end(),
            [k](auto* a, auto* b) { return component(a, k) < component(b, k); });
        if (component(*hi, k) - component(*lo, k) > widest) {
            widest = component(*hi, k) - component(*lo, k);
            axis = k;
        }
    }
    std::sort(box.bins.begin(), box.bins.end(),
              [axis](auto* a, auto* b) { return component(a, axis) < component(b, axis); });
    std::uint64_t total = 0;
    for (const Bin* b : box.bins) total += b->count;
    std::uint64_t seen = 0;
    std::size_t at = 0;
    while (at + 1 < box.bins.size() && (seen += box.bins[at]->count) * 2 < total) ++at;
    at = std::clamp<std::size_t>(at + 1, 1, box.bins.size() - 1);
    Box low, high;
    low.bins.assign(box.bins.begin(), box.bins.begin() + static_cast<std::ptrdiff_t>(at));
    high.bins.assign(box.bins.begin() + static_cast<std::ptrdiff_t>(at), box.bins.end());
    return {std::move(low), std::move(high)};
}

std::uint8_t to_dac(float c) {
    return static_cast<std::uint8_t>(
        std::clamp(static_cast<int>(c / 255.0f * 63.0f + 0.5f), 0, 63));
}

Colour shown(const Rgb& entry) {
    const Rgb c = shown_colour(entry);
    return {float(c.r), float(c.g), float(c.b)};
}

int nearest(const std::array<Colour, kPaletteEntries>& palette, int used, const Colour& c) {
    int best = 0;
    float best_distance = distance(palette[0], c);
    for (int i = 1; i < used; ++i) {
        const float d = distance(palette[i], c);
        if (d < best_distance) best_distance = d, best = i;
    }
    return best;
}

}  // namespace

Picture quantize(const RgbaImage& screen, float dither_level) {
    if (screen.width != kScreenWidth || screen.height != kScreenHeight)
        throw std::invalid_argument("quantize: the image must be 320x200");

    std::vector<Bin> bins(kLevels * kLevels * kLevels);
    const std::uint8_t* p = screen.pixels.data();
    for (std::size_t i = 0; i < kPixelCount; ++i, p += 4) {
        Bin& b = bins[(to_dac(p[0]) * kLevels + to_dac(p[1])) * kLevels + to_dac(p[2])];
        b.mean.r += p[0], b.mean.g += p[1], b.mean.b += p[2];
        ++b.count;
    }
    Box all;
    for (Bin& b : bins)
        if (b.count) {
            b.mean = {b.mean.r / b.count, b.mean.g / b.count, b.mean.b / b.count};
            all.bins.push_back(&b);
        }

    // Entry 0 is black; the other 255 come from the boxes.
    std::vector<Box> boxes{std::move(all)};
    while (boxes.size() < kPaletteEntries - 1) {
        auto widest = std::max_element(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) {
            return a.score() < b.score();
        });
        if (widest->score() <= 0) break;
        auto [low, high] = split(std::move(*widest));
        *widest = std::move(low);
        boxes.push_back(std::move(high));
    }
    std::array<Colour, kPaletteEntries> palette{};
    int used = 1;
    for (const Box& box : boxes) {
        Colour sum;
        double n = 0;
        for (const Bin* b : box.bins) {
            sum.r += b->mean.r * b->count, sum.g += b->mean.g * b->count,
                sum.b += b->mean.b * b->count;
            n += b->count;
        }
        if (n > 0) palette[used++] = {float(sum.r / n), float(sum.g / n), float(sum.b / n)};
    }

    // k-means over the distinct colours, black held in place.
    std::vector<const Bin*> distinct;
    for (const Bin& b : bins)
        if (b.count) distinct.push_back(&b);
    for (int round = 0; round < kRefineRounds; ++round) {
        std::vector<Colour> sums(used);
        std::vector<double> counts(used, 0);
        for (const Bin* b : distinct) {
            const int i = nearest(palette, used, b->mean);
            sums[i].r += b->mean.r * b->count, sums[i].g += b->mean.g * b->count,
                sums[i].b += b->mean.b * b->count;
            counts[i] += b->count;
        }
        for (int i = 1; i < used; ++i)
            if (counts[i] > 0)
                palette[i] = {float(sums[i].r / counts[i]), float(sums[i].g / counts[i]),
                              float(sums[i].b / counts[i])};
    }

    Picture picture;
    std::array<Colour, kPaletteEntries> on_screen{};
    for (int i = 0; i < used; ++i) {
        picture.palette[i] = {dac_byte(to_dac(palette[i].r)), dac_byte(to_dac(palette[i].g)),
                              dac_byte(to_dac(palette[i].b))};
        on_screen[i] = shown(picture.palette[i]);
    }

    // Floyd-Steinberg, left to right, the error scaled by the dithering level.
    std::vector<Colour> error(2 * (kScreenWidth + 2));
    Colour* here = error.data() + 1;
    Colour* below = here + kScreenWidth + 2;
    p = screen.pixels.data();
    for (int y = 0; y < kScreenHeight; ++y) {
        std::fill(below - 1, below + kScreenWidth + 1, Colour{});
        for (int x = 0; x < kScreenWidth; ++x, p += 4) {
            const Colour want{std::clamp(p[0] + here[x].r, 0.0f, 255.0f),
                              std::clamp(p[1] + here[x].g, 0.0f, 255.0f),
                              std::clamp(p[2] + here[x].b, 0.0f, 255.0f)};
            const int i = nearest(on_screen, used, want);
            picture.pixels[std::size_t(y) * kScreenWidth + x] = static_cast<std::uint8_t>(i);
            const Colour e{(want.r - on_screen[i].r) * dither_level,
                           (want.g - on_screen[i].g) * dither_level,
                           (want.b - on_screen[i].b) * dither_level};
            const auto spread = [&e](Colour& to, float share) {
                to.r += e.r * share, to.g += e.g * share, to.b += e.b * share;
            };
            spread(here[x + 1], 7.0f / 16);
            spread(below[x - 1], 3.0f / 16);
            spread(below[x], 5.0f / 16);
            spread(below[x + 1], 1.0f / 16);
        }
        std::swap(here, below);
    }
    return picture;
}

}  // namespace vgaimg
