#include "lib/convert/area_shrink.h"

#include <algorithm>
#include <cmath>

#include "lib/convert/srgb.h"

namespace vgaimg {

std::vector<AreaShrinker::Span> AreaShrinker::spans(int in, int out) {
    std::vector<Span> result(static_cast<std::size_t>(in));
    const double scale = double(in) / out;
    for (int k = 0; k < in; ++k) {
        const int first = std::min(int(k / scale), out - 1);
        const double boundary = (first + 1) * scale;
        const bool split = k + 1 > boundary && first + 1 < out;
        result[std::size_t(k)] = {first, split ? float(boundary - k) : 1.0f};
    }
    return result;
}

AreaShrinker::AreaShrinker(int in_width, int in_height, int out_width, int out_height)
    : out_width_(out_width),
      out_height_(out_height),
      across_(spans(in_width, out_width)),
      down_(spans(in_height, out_height)),
      sums_(std::size_t(out_width) * 2 * 4, 0.0f),
      area_(float(double(in_width) / out_width * (double(in_height) / out_height))),
      image_(out_width, out_height) {}

void AreaShrinker::add_row(const std::uint8_t* rgba) {
    if (row_ >= int(down_.size())) return;
    const Span down = down_[std::size_t(row_++)];
    while (done_ < down.first) finish_row();
    float* rows[2] = {sums_.data(), down.share < 1.0f ? sums_.data() + out_width_ * 4 : nullptr};
    const float row_share[2] = {down.share, 1.0f - down.share};
    for (std::size_t x = 0; x < across_.size(); ++x) {
        const std::uint8_t* p = rgba + 4 * x;
        const float alpha = p[3] / 255.0f;
        const float pixel[4] = {srgb_to_linear(p[0]) * alpha, srgb_to_linear(p[1]) * alpha,
                                srgb_to_linear(p[2]) * alpha, alpha};
        const Span across = across_[x];
        const float column_share[2] = {across.share, 1.0f - across.share};
        for (int r = 0; r < 2 && rows[r]; ++r) {
            for (int c = 0; c < (across.share < 1.0f ? 2 : 1); ++c) {
                float* sum = rows[r] + std::size_t(across.first + c) * 4;
                const float weight = row_share[r] * column_share[c];
                for (int i = 0; i < 4; ++i) sum[i] += weight * pixel[i];
            }
        }
    }
}

void AreaShrinker::finish_row() {
    std::uint8_t* p = &image_.pixels[std::size_t(done_++) * out_width_ * 4];
    for (std::size_t i = 0; i < std::size_t(out_width_) * 4; i += 4, p += 4) {
        const float alpha = sums_[i + 3] / area_;
        for (int c = 0; c < 3; ++c) {
            p[c] = alpha > 0 ? linear_to_srgb(sums_[i + std::size_t(c)] / area_ / alpha) : 0;
        }
        p[3] = std::uint8_t(std::lround(std::clamp(alpha, 0.0f, 1.0f) * 255.0f));
    }
    const auto next = sums_.begin() + out_width_ * 4;
    std::copy(next, sums_.end(), sums_.begin());
    std::fill(next, sums_.end(), 0.0f);
}

RgbaImage AreaShrinker::result() {
    while (done_ < out_height_) finish_row();
    return std::move(image_);
}

}  // namespace vgaimg
