#include "sharp_scaler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vga {
namespace {

std::uint32_t mix(std::uint32_t a, std::uint32_t b, std::uint32_t weight) {
    const std::uint32_t keep = 256 - weight;
    const std::uint32_t red_blue = ((a & 0xFF00FF) * keep + (b & 0xFF00FF) * weight) >> 8;
    const std::uint32_t green = ((a & 0x00FF00) * keep + (b & 0x00FF00) * weight) >> 8;
    return (red_blue & 0xFF00FF) | (green & 0x00FF00);
}

// Four dots' bytes at a time, widened to 16 bits: the same sums as mix()
// byte by byte, for whole rows.
typedef std::uint8_t Bytes __attribute__((vector_size(16)));
typedef std::uint16_t Wide __attribute__((vector_size(32)));
typedef std::uint32_t Dots4 __attribute__((vector_size(16)));

Bytes mix4(Bytes a, Bytes b, std::uint16_t keep, std::uint16_t weight) {
    const Wide sum =
        __builtin_convertvector(a, Wide) * keep + __builtin_convertvector(b, Wide) * weight;
    return __builtin_convertvector(sum >> 8, Bytes);
}

// out = a mixed with b (weight in 256ths of b), `width` dots; b may be
// null for black.  The rows' dots are XRGB with X = 0, which stays 0.
void mix_row(const std::uint32_t* a, const std::uint32_t* b, std::uint32_t weight,
             std::uint32_t* out, int width) {
    const auto keep = static_cast<std::uint16_t>(256 - weight);
    const auto w = static_cast<std::uint16_t>(weight);
    int x = 0;
    for (; x + 4 <= width; x += 4) {
        Bytes va, vb{};
        std::memcpy(&va, a + x, sizeof va);
        if (b) std::memcpy(&vb, b + x, sizeof vb);
        const Bytes mixed = mix4(va, vb, keep, w);
        std::memcpy(out + x, &mixed, sizeof mixed);
    }
    for (; x < width; ++x) out[x] = mix(a[x], b ? b[x] : 0, weight);
}

}  // namespace

// Dot i of the target samples the enlarged picture at its centre, as a
// linear filter does: between enlarged dots j and j + 1, which belong to
// source pixels j / k and (j + 1) / k.
std::vector<SharpScaler::Tap> SharpScaler::taps(int target, int enlarged, int picture) {
    const int factor = enlarged / picture;
    std::vector<Tap> result(target);
    for (int i = 0; i < target; ++i) {
        const double at = std::clamp((i + 0.5) * enlarged / target - 0.5, 0.0, enlarged - 1.0);
        const int j = static_cast<int>(at);
        const int first = j / factor;
        const int second = std::min(j + 1, enlarged - 1) / factor;
        const auto weight = static_cast<std::uint32_t>(std::lround((at - j) * 256));
        result[i] = first == second || weight == 0 ? Tap{first, first, 0}
                    : weight >= 256                ? Tap{second, second, 0}
                                                   : Tap{first, second, weight};
    }
    return result;
}

SharpScaler::SharpScaler(const DisplayLayout& layout, int picture_w, int picture_h, bool scanlines)
    : layout_(layout),
      picture_w_(picture_w),
      picture_h_(picture_h),
      scanlines_(scanlines),
      columns_(taps(layout.target.w, layout.nearest_w, picture_w)),
      rows_(taps(layout.target.h, layout.nearest_h, picture_h)),
      shaded_(layout.target.h, false),
      widened_(static_cast<std::size_t>(picture_h) * layout.target.w + 4) {
    if (!scanlines) return;
    for (const ScanlineGap& gap : scanline_gaps(layout.target, picture_h)) {
        std::fill_n(shaded_.begin() + gap.top, gap.height, true);
    }
}

template <typename Pixel>
void SharpScaler::widen(Pixel pixel) {
    const int width = layout_.target.w;
    // Whole factors across need no taps: every pixel is `factor` copies.
    const int factor = width == layout_.nearest_w ? width / picture_w_ : 0;
    for (int y = 0; y < picture_h_; ++y) {
        const int in = y * picture_w_;
        std::uint32_t* wide = &widened_[static_cast<std::size_t>(y) * width];
        if (factor > 0) {
            // Four dots a store, the next pixel's stores overwriting any
            // beyond `factor` (widened_ has room past its last row).
            for (int x = 0; x < picture_w_; ++x, wide += factor) {
                const Dots4 dots = Dots4{} + pixel(in + x);
                for (int j = 0; j < factor; j += 4) std::memcpy(wide + j, &dots, sizeof dots);
            }
            continue;
        }
        for (int x = 0; x < width; ++x) {
            const Tap& t = columns_[x];
            wide[x] = t.weight == 0 ? pixel(in + t.first)
                                    : mix(pixel(in + t.first), pixel(in + t.second), t.weight);
        }
    }
}

void SharpScaler::scale(const std::uint32_t* picture, std::uint32_t* out, int out_pitch) {
    widen([picture](int i) { return picture[i]; });
    scale_down(out, out_pitch);
}

void SharpScaler::scale(const std::uint8_t* index, const std::array<std::uint32_t, 256>& palette,
                        std::uint32_t* out, int out_pitch) {
    widen([index, &palette](int i) { return palette[index[i]]; });
    scale_down(out, out_pitch);
}

// The widened rows down to the target's height, scanlines shaded.
void SharpScaler::scale_down(std::uint32_t* out, int out_pitch) {
    const int width = layout_.target.w;
    for (int y = 0; y < layout_.target.h; ++y) {
        const Tap& t = rows_[y];
        const std::uint32_t* first = &widened_[static_cast<std::size_t>(t.first) * width];
        const std::uint32_t* second = &widened_[static_cast<std::size_t>(t.second) * width];
        std::uint32_t* row = out + static_cast<std::size_t>(y) * out_pitch;
        if (t.weight == 0) {
            if (shaded_[y]) {
                mix_row(first, nullptr, kScanlineShade, row, width);
            } else {
                std::memcpy(row, first, width * sizeof *row);
            }
            continue;
        }
        mix_row(first, second, t.weight, row, width);
        if (shaded_[y]) mix_row(row, nullptr, kScanlineShade, row, width);
    }
}

}  // namespace vga
