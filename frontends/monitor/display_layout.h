// Where the picture goes in the window and how it is scaled there.  Sharp
// scaling: the picture is first enlarged by the largest whole factors that
// fit (nearest neighbour, every pixel a crisp block), and only the remaining
// fraction, less than one pixel per pixel, is smoothed.
#pragma once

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

}  // namespace vga
