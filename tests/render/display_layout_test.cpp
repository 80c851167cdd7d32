#include "lib/render/display_layout.h"

#include <gtest/gtest.h>

namespace vga {
namespace {

struct LayoutCase {
    int window_w, window_h, picture_w, picture_h;
    Aspect aspect;
    Rect target;
    int nearest_w, nearest_h;
};

TEST(DisplayLayout, FitsTheShapeCentredWithTheLargestWholeFactors) {
    const LayoutCase cases[] = {
        // 5x6 fills 1600x1200 exactly: no smoothing step.
        {1600, 1200, 320, 200, Aspect::FourThree, {0, 0, 1600, 1200}, 1600, 1200},
        // 4x4 whole, then 800 -> 960 rows smoothed.
        {1280, 960, 320, 200, Aspect::FourThree, {0, 0, 1280, 960}, 1280, 800},
        // A wide window: height limits, black bars left and right.
        {1920, 1080, 320, 200, Aspect::FourThree, {240, 0, 1440, 1080}, 1280, 1000},
        // A tall window: width limits, bars above and below.
        {640, 1000, 320, 200, Aspect::FourThree, {0, 260, 640, 480}, 640, 400},
        // Square pixels keep 8:5.
        {1600, 1200, 320, 200, Aspect::Square, {0, 100, 1600, 1000}, 1600, 1000},
        // Smaller than the picture: no whole enlargement, only smoothing.
        {200, 150, 320, 200, Aspect::FourThree, {0, 0, 200, 150}, 320, 200},
        // The 720x400 text screen at 4:3.
        {960, 720, 720, 400, Aspect::FourThree, {0, 0, 960, 720}, 720, 400},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.window_w << "x" << c.window_h << " picture "
                                          << c.picture_w << "x" << c.picture_h);
        const DisplayLayout layout =
            fit(c.window_w, c.window_h, c.picture_w, c.picture_h, c.aspect);
        EXPECT_EQ(layout.target, c.target);
        EXPECT_EQ(layout.nearest_w, c.nearest_w);
        EXPECT_EQ(layout.nearest_h, c.nearest_h);
        EXPECT_EQ(layout.exact(), c.nearest_w == c.target.w && c.nearest_h == c.target.h);
    }
}

}  // namespace
}  // namespace vga
