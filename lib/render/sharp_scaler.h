// Sharp scaling on the CPU, for renderers without a GPU: the picture
// enlarged by whole factors (nearest neighbour), then the remaining fraction
// smoothed linearly (down, then across), in one pass from precomputed taps.  Only dots
// at the border of two enlarged pixels mix colours; all others are copies.
// With scanlines, the rows of the gaps (display_layout.h) come out darkened
// in the same pass.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "lib/render/display_layout.h"
#include "lib/render/scaler_rows.h"

namespace vga {

struct RowSpan {
    int top, count;  // target rows, from the target's top
};

class SharpScaler {
  public:
    // `loops`: the row loops to draw with (scaler_rows.h).
    SharpScaler(const DisplayLayout& layout, int picture_w, int picture_h, bool scanlines = false,
                const ScalerRows& loops = best_rows());

    // `picture` is picture_w x picture_h XRGB; writes target.w x target.h
    // dots to `out`, rows `out_pitch` dots apart.
    void scale(const std::uint32_t* picture, std::uint32_t* out, int out_pitch);
    // The same from palette entries, looked up on the way; with `rows`
    // (picture_h flags), only the target rows made from a flagged row.
    // Returns the target rows written.
    std::vector<RowSpan> scale(const std::uint8_t* index,
                               const std::array<std::uint32_t, 256>& palette, std::uint32_t* out,
                               int out_pitch, const std::vector<bool>* rows = nullptr);

    const DisplayLayout& layout() const { return layout_; }
    int picture_w() const { return picture_w_; }
    int picture_h() const { return picture_h_; }
    bool scanlines() const { return scanlines_; }

  private:
    struct Tap {
        int first, second;     // source pixels mixed
        std::uint32_t weight;  // of `second`, in 256ths; 0: a plain copy of `first`
    };
    static std::vector<Tap> taps(int target, int enlarged, int picture);
    std::vector<RowSpan> draw(std::uint32_t* out, int out_pitch, const std::vector<bool>* rows);
    // Source row `r` as XRGB: in the picture, or looked up from palette
    // entries into a buffer kept while the next row needs it.
    const std::uint32_t* source_row(int r);
    // One row at the picture's width scaled across into wide_.
    void across(const std::uint32_t* line);

    DisplayLayout layout_;
    int picture_w_, picture_h_;
    bool scanlines_;
    const ScalerRows* loops_;
    std::vector<Tap> columns_, rows_;
    std::vector<bool> shaded_;         // target rows in a scanline gap
    std::vector<std::uint32_t> line_;  // a mixed or shaded row, at the picture's width
    std::vector<std::uint32_t> wide_;  // a target row, with room for 4-dot stores
    // Whole factors up to 8: widens a row at the picture's width straight
    // into 16-byte aligned output.
    Replicate widen_out_ = nullptr;
    // The picture being scaled: XRGB, else palette entries and their colours.
    const std::uint32_t* picture_ = nullptr;
    const std::uint8_t* index_ = nullptr;
    const std::array<std::uint32_t, 256>* palette_ = nullptr;
    // Looked-up rows by parity: a target row mixes at most two rows, and
    // those are neighbours.
    std::vector<std::uint32_t> looked_up_;  // two rows
    std::array<int, 2> looked_up_row_{};
};

}  // namespace vga
