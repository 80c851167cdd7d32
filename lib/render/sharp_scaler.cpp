#include "lib/render/sharp_scaler.h"

#include <algorithm>
#include <cmath>

namespace vga {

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

SharpScaler::SharpScaler(const DisplayLayout& layout, int picture_w, int picture_h, bool scanlines,
                         const ScalerRows& loops)
    : layout_(layout),
      picture_w_(picture_w),
      picture_h_(picture_h),
      scanlines_(scanlines),
      loops_(&loops),
      columns_(taps(layout.target.w, layout.nearest_w, picture_w)),
      rows_(taps(layout.target.h, layout.nearest_h, picture_h)),
      shaded_(layout.target.h, false),
      line_(picture_w),
      wide_(layout.target.w + 4),
      looked_up_(2 * static_cast<std::size_t>(picture_w)) {
    if (layout.target.w == layout.nearest_w)
        widen_out_ = loops.widen_out(layout.target.w / picture_w);
    if (!scanlines) return;
    for (const ScanlineGap& gap : scanline_gaps(layout.target, picture_h)) {
        std::fill_n(shaded_.begin() + gap.top, gap.height, true);
    }
}

void SharpScaler::scale(const std::uint32_t* picture, std::uint32_t* out, int out_pitch) {
    picture_ = picture;
    index_ = nullptr;
    draw(out, out_pitch, nullptr);
}

std::vector<RowSpan> SharpScaler::scale(const std::uint8_t* index,
                                        const std::array<std::uint32_t, 256>& palette,
                                        std::uint32_t* out, int out_pitch,
                                        const std::vector<bool>* rows) {
    picture_ = nullptr;
    index_ = index;
    palette_ = &palette;
    looked_up_row_ = {-1, -1};
    return draw(out, out_pitch, rows);
}

const std::uint32_t* SharpScaler::source_row(int r) {
    const std::size_t start = static_cast<std::size_t>(r) * picture_w_;
    if (picture_) return picture_ + start;
    std::uint32_t* row = looked_up_.data() + (r & 1) * picture_w_;
    if (looked_up_row_[r & 1] != r) {
        const std::uint8_t* index = index_ + start;
        const std::array<std::uint32_t, 256>& palette = *palette_;
        for (int x = 0; x < picture_w_; ++x) row[x] = palette[index[x]];
        looked_up_row_[r & 1] = r;
    }
    return row;
}

// Row by row: a target row is its source row (or the mix of two) and its
// shading at the picture's width, scaled across and streamed out, straight
// from that width where whole factors and aligned rows allow, else from
// wide_; a row like the one above it is another copy.
std::vector<RowSpan> SharpScaler::draw(std::uint32_t* out, int out_pitch,
                                       const std::vector<bool>* rows) {
    const int width = layout_.target.w;
    const bool aligned = reinterpret_cast<std::uintptr_t>(out) % 16 == 0 && out_pitch % 4 == 0;
    const Replicate widen_out = aligned ? widen_out_ : nullptr;
    std::vector<RowSpan> drawn;
    const std::uint32_t* line = nullptr;
    for (int y = 0; y < layout_.target.h; ++y) {
        const Tap& t = rows_[y];
        if (rows && !(*rows)[t.first] && !(*rows)[t.second]) continue;
        const bool above_drawn = !drawn.empty() && drawn.back().top + drawn.back().count == y;
        const bool as_above = above_drawn && t.first == rows_[y - 1].first &&
                              t.second == rows_[y - 1].second && t.weight == rows_[y - 1].weight &&
                              shaded_[y] == shaded_[y - 1];
        if (!as_above) {
            line = source_row(t.first);
            if (t.weight != 0) {
                loops_->mix(line, source_row(t.second), t.weight, line_.data(), picture_w_);
                line = line_.data();
            }
            if (shaded_[y]) {
                loops_->mix(line, nullptr, kScanlineShade, line_.data(), picture_w_);
                line = line_.data();
            }
            if (!widen_out) across(line);
        }
        std::uint32_t* to = out + static_cast<std::size_t>(y) * out_pitch;
        if (widen_out) {
            widen_out(line, to, picture_w_);
        } else {
            loops_->copy_out(wide_.data(), to, width);
        }
        if (above_drawn) {
            ++drawn.back().count;
        } else {
            drawn.push_back({y, 1});
        }
    }
    loops_->finish();
    return drawn;
}

void SharpScaler::across(const std::uint32_t* line) {
    const int width = layout_.target.w;
    std::uint32_t* row = wide_.data();
    if (width != layout_.nearest_w) {
        for (int x = 0; x < width; ++x) {
            const Tap& t = columns_[x];
            row[x] = t.weight == 0 ? line[t.first] : mix(line[t.first], line[t.second], t.weight);
        }
        return;
    }
    // Whole factors: every pixel is copies.
    loops_->replicate(line, row, picture_w_, width / picture_w_);
}

}  // namespace vga
