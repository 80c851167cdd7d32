#include "lib/render/display_layout.h"

#include <algorithm>

namespace vga {

DisplayLayout fit(int window_w, int window_h, int picture_w, int picture_h, Aspect aspect) {
    // The shape to keep, as aspect_w : aspect_h.
    const long aspect_w = aspect == Aspect::FourThree ? 4 : picture_w;
    const long aspect_h = aspect == Aspect::FourThree ? 3 : picture_h;
    DisplayLayout layout;
    Rect& t = layout.target;
    if (window_w * aspect_h <= window_h * aspect_w) {  // width limits
        t.w = window_w;
        t.h = static_cast<int>(window_w * aspect_h / aspect_w);
    } else {
        t.h = window_h;
        t.w = static_cast<int>(window_h * aspect_w / aspect_h);
    }
    t.w = std::max(t.w, 1);
    t.h = std::max(t.h, 1);
    t.x = (window_w - t.w) / 2;
    t.y = (window_h - t.h) / 2;
    layout.nearest_w = picture_w * std::max(1, t.w / picture_w);
    layout.nearest_h = picture_h * std::max(1, t.h / picture_h);
    return layout;
}

std::vector<ScanlineGap> scanline_gaps(const Rect& target, int lines) {
    std::vector<ScanlineGap> gaps;
    if (target.h < 3 * lines) return gaps;
    for (int line = 0; line < lines; ++line) {
        const int top = line * target.h / lines;
        const int bottom = (line + 1) * target.h / lines;
        const int gap = std::max(1, (bottom - top) / 3);
        gaps.push_back({bottom - gap, gap});
    }
    return gaps;
}

}  // namespace vga
