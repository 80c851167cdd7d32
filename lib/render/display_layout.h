// Where the picture goes in the window and how it is scaled there.  Sharp
// scaling: the picture is first enlarged by the largest whole factors that
// fit (nearest neighbour, every pixel a crisp block), and only the remaining
// fraction, less than one pixel per pixel, is smoothed.
#pragma once

#include <vector>

namespace vga {

enum class Aspect {
    FourThree,  // the picture fills a 4:3 screen, as on a monitor of the time
    Square,     // every pixel square
};

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const Rect&) const = default;
};

struct DisplayLayout {
    Rect target;        // in the window, centred, black around it
    int nearest_w = 0;  // the picture after the whole-factor enlargement
    int nearest_h = 0;
    // True when the enlargement already is the target's size: no smoothing.
    bool exact() const { return nearest_w == target.w && nearest_h == target.h; }
};

DisplayLayout fit(int window_w, int window_h, int picture_w, int picture_h, Aspect aspect);

// The CRT look: the lower third (at least one dot) of every source line of
// the target darkened, as the gaps between a CRT's beam lines, by this much
// black in 256ths.  None where lines are under 3 dots tall.
struct ScanlineGap {
    int top, height;  // target rows, from the target's top
};
inline constexpr int kScanlineShade = 110;
std::vector<ScanlineGap> scanline_gaps(const Rect& target, int lines);

}  // namespace vga
