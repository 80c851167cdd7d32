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

SharpScaler::SharpScaler(const DisplayLayout& layout, int picture_w, int picture_h)
    : layout_(layout),
      picture_w_(picture_w),
      picture_h_(picture_h),
      columns_(taps(layout.target.w, layout.nearest_w, picture_w)),
      rows_(taps(layout.target.h, layout.nearest_h, picture_h)),
      widened_(static_cast<std::size_t>(picture_h) * layout.target.w) {}

void SharpScaler::scale(const std::uint32_t* picture, std::uint32_t* out, int out_pitch) {
    const int width = layout_.target.w;
    for (int y = 0; y < picture_h_; ++y) {
        const std::uint32_t* in = picture + y * picture_w_;
        std::uint32_t* wide = &widened_[static_cast<std::size_t>(y) * width];
        for (int x = 0; x < width; ++x) {
            const Tap& t = columns_[x];
            wide[x] = t.weight == 0 ? in[t.first] : mix(in[t.first], in[t.second], t.weight);
        }
    }
    for (int y = 0; y < layout_.target.h; ++y) {
        const Tap& t = rows_[y];
        const std::uint32_t* first = &widened_[static_cast<std::size_t>(t.first) * width];
        std::uint32_t* row = out + static_cast<std::size_t>(y) * out_pitch;
        if (t.weight == 0) {
            std::memcpy(row, first, width * sizeof *row);
            continue;
        }
        const std::uint32_t* second = &widened_[static_cast<std::size_t>(t.second) * width];
        for (int x = 0; x < width; ++x) row[x] = mix(first[x], second[x], t.weight);
    }
}

}  // namespace vga
