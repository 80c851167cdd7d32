// How images meet the 4:3 screen: shapes stay true under --fit and --fill.

#include <gtest/gtest.h>

#include "lib/convert/fit_screen.h"
#include "lib/convert/picture_file.h"
#include "tests/img/img_test_support.h"

namespace vgaimg::test {
namespace {

// The expected numbers follow from 320 columns spanning 4 units and 200 rows spanning 3. A square
// at full height needs 320 * 3 / 4 = 240 columns, which leaves (320 - 240) / 2 = 40 on each side.
// Under Fill the square spans the full width instead and keeps three quarters of its height, from
// 0.125 to 0.875.
TEST(Placement, KeepsTheShapeOnTheFourByThreeScreen) {
    const struct {
        int w, h;
        FitMode mode;
        Placement expected;
    } cases[] = {
        {800, 600, FitMode::Fit, {0, 0, 320, 200}},    // 4:3 fills the screen
        {600, 600, FitMode::Fit, {40, 0, 240, 200}},   // square: bars left and right
        {1600, 900, FitMode::Fit, {0, 25, 320, 150}},  // 16:9: bars above and below
        {1000, 500, FitMode::Fit, {0, 33, 320, 133}},  // 2:1, 133.3 rows
        {300, 600, FitMode::Fit, {100, 0, 120, 200}},  // portrait 1:2
        {1, 1000, FitMode::Fit, {159, 0, 1, 200}},     // never narrower than a column
        {600, 600, FitMode::Fill, {0, 0, 320, 200, 0, 0.125f, 1, 0.875f}},
        {1600, 900, FitMode::Fill, {0, 0, 320, 200, 0.125f, 0, 0.875f, 1}},
        {800, 600, FitMode::Fill, {0, 0, 320, 200}},
        {600, 600, FitMode::Stretch, {0, 0, 320, 200}},
    };
    for (const auto& c : cases) {
        const Placement p = place_on_screen(c.w, c.h, c.mode);
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        EXPECT_EQ(p.x, c.expected.x);
        EXPECT_EQ(p.y, c.expected.y);
        EXPECT_EQ(p.width, c.expected.width);
        EXPECT_EQ(p.height, c.expected.height);
        // The s and t values are fractions of the source image and are compared as floats; the
        // screen rectangle above is whole pixels and must match exactly.
        EXPECT_FLOAT_EQ(p.s0, c.expected.s0);
        EXPECT_FLOAT_EQ(p.t0, c.expected.t0);
        EXPECT_FLOAT_EQ(p.s1, c.expected.s1);
        EXPECT_FLOAT_EQ(p.t1, c.expected.t1);
    }
}

struct Box {
    // The starting values are inside out, so the first bright pixel sets all four edges through
    // min and max. A box that met no bright pixel has width -1 - 320 + 1 = -320 and fails the size
    // checks.
    int left = kScreenWidth, top = kScreenHeight, right = -1, bottom = -1;
    // Both edges belong to the box, hence the + 1: columns 40 to 279 are 240 wide.
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
};

// The bounding box of the bright pixels, i.e. of the white disk.
Box bright_box(const std::vector<Rgb>& shown) {
    Box box;
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            // Green alone is enough to tell the disk from its surroundings, as the source has just
            // white and black; 128 splits the blended pixels on the rim.
            if (shown[std::size_t(y) * kScreenWidth + x].g > 128) {
                box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x),
                       std::max(box.bottom, y)};
            }
        }
    }
    return box;
}

// Width over height as the 4:3 screen shows it: a column is 4/320 wide, a row 3/200 high.
double shown_aspect(const Box& box) {
    // A 240x200 box gives 3.0 / 3.0 = 1, a circle, although its pixel counts differ; 320x200 gives
    // 4 / 3.
    return (box.width() * 4.0 / 320) / (box.height() * 3.0 / 200);
}

TEST(Geometry, ACircleStaysRoundUnderFitAndFill) {
    // For 2000x1000 under --fit the image takes 320x133 and the disk half its width, 160. Under
    // --fill the disk's full height takes all 200 rows, so it is 240 wide. The --stretch case is
    // the counter-example: there the disk must come out distorted, which shows that the
    // measurement can tell.
    const struct {
        const char* option;
        int w, h;  // the source, with a white disk of diameter h in its middle
        double aspect;
        int box_width, box_height;
    } cases[] = {
        {"--fit", 1000, 1000, 1.0, 240, 200},
        {"--fit", 2000, 1000, 1.0, 160, 133},
        {"--fill", 2000, 1000, 1.0, 240, 200},
        {"--stretch", 1000, 1000, 4.0 / 3.0, 320, 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.option) + " " + std::to_string(c.w) + "x" + std::to_string(c.h));
        TempDir dir;
        const double r = c.h / 2.0;
        write_image(
            dir / "disk.png",
            make_image(c.w, c.h,
                       [&](int x, int y) {
                           // The + 0.5 measures from pixel centres, which keeps the disk
                           // symmetric: with w = 1000, columns 0 and 999 lie at -499.5 and +499.5.
                           const double dx = x + 0.5 - c.w / 2.0, dy = y + 0.5 - c.h / 2.0;
                           return dx * dx + dy * dy <= r * r ? Rgb{255, 255, 255} : Rgb{0, 0, 0};
                       }),
            Format::Png);
        const RunResult run =
            run_tool({c.option, (dir / "disk.png").string(), (dir / "disk.img").string()});
        ASSERT_EQ(run.status, 0) << run.err;
        const Box box = bright_box(shown_pixels(read_picture_file(dir / "disk.img")));
        // Scaling blends the rim, so the outermost column or row may fall on either side of the
        // brightness threshold.
        EXPECT_NEAR(box.width(), c.box_width, 2);
        EXPECT_NEAR(box.height(), c.box_height, 2);
        EXPECT_NEAR(shown_aspect(box), c.aspect, 0.02);
    }
}

TEST(Geometry, LetterboxBarsAreExactlyBlack) {
    TempDir dir;
    write_image(dir / "grey.png",
                make_image(600, 600,
                           [](int, int) {
                               return Rgb{128, 128, 128};
                           }),
                Format::Png);
    // No mode option is given, so this also pins down that the default placement keeps the shape
    // and adds bars.
    ASSERT_EQ(run_tool({(dir / "grey.png").string(), (dir / "grey.img").string()}).status, 0);
    const std::vector<Rgb> shown = shown_pixels(read_picture_file(dir / "grey.img"));
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            // A square covers 240 columns, from 40 to 279.
            const bool bar = x < 40 || x >= 280;
            const Rgb c = shown[std::size_t(y) * kScreenWidth + x];
            // The comparison works both ways: every bar pixel must be exactly black, and no pixel
            // of the grey image may be. Dithering that spilled into the bars would fail here.
            ASSERT_EQ(c == Rgb{}, bar) << "x " << x << " y " << y;
        }
    }
}

}  // namespace
}  // namespace vgaimg::test
