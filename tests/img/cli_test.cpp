// vga-img as a user runs it: formats in, PNG out, and every way a conversion can go wrong.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "lib/convert/picture_file.h"
#include "tests/img/img_test_support.h"
#include "tools/img/decode_image.h"

namespace vgaimg::test {
namespace {

namespace fs = std::filesystem;

// The two colours trade their red and blue channels, so a decoder that swapped the channel order
// would be off by 170 where expect_near allows 8.
constexpr Rgb kRed{200, 30, 30};
constexpr Rgb kBlue{30, 30, 200};

// At 400x300 the image is already 4:3, so it fills the screen without bars and its colour boundary
// at x = 200 lands on screen column 200 * 320 / 400 = 160.
RgbaImage red_blue_halves() {
    return make_image(400, 300, [](int x, int) { return x < 200 ? kRed : kBlue; });
}

// Each channel is checked on its own, with EXPECT rather than ASSERT, so one wrong colour reports
// every channel that is off.
void expect_near(Rgb actual, Rgb expected, int tolerance) {
    EXPECT_NEAR(actual.r, expected.r, tolerance);
    EXPECT_NEAR(actual.g, expected.g, tolerance);
    EXPECT_NEAR(actual.b, expected.b, tolerance);
}

TEST(Convert, ReadsEachImageFormat) {
    const struct {
        Format format;
        const char* name;
    } cases[] = {{Format::Png, "in.png"},
                 {Format::Jpeg, "in.jpg"},
                 {Format::Gif, "in.gif"},
                 {Format::Bmp, "in.bmp"}};
    // Each format gets a fresh folder, so an out.img left by an earlier format cannot make a later
    // one pass.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        write_image(dir / c.name, red_blue_halves(), c.format);
        const RunResult run = run_tool({(dir / c.name).string(), (dir / "out.img").string()});
        // ASSERT ends the whole test here, because the checks below read an output file that a
        // failed run may not have written.
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(fs::file_size(dir / "out.img"), kPictureFileSize);
        const std::vector<Rgb> shown = shown_pixels(read_picture_file(dir / "out.img"));
        // Pixels are stored row by row, so this is row 100, column 80: index 100 * 320 + 80 =
        // 32080. Columns 80 and 240 are the middles of the two halves, far from the boundary at
        // 160. The tolerance of 8 leaves room for JPEG loss and for the reduction to a palette.
        expect_near(shown[100 * kScreenWidth + 80], kRed, 8);
        expect_near(shown[100 * kScreenWidth + 240], kBlue, 8);
    }
}

TEST(Convert, ReplacesAnExistingPictureAndLeavesNoTemporaryFile) {
    TempDir dir;
    write_image(dir / "in.png", red_blue_halves(), Format::Png);
    // The old file holds 3 bytes, so the size check below fails if the tool reports success
    // without replacing it.
    write_text(dir / "out.img", "old");
    const RunResult run = run_tool({(dir / "in.png").string(), (dir / "out.img").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(fs::file_size(dir / "out.img"), kPictureFileSize);
    // The whole listing is compared, so a temporary file left under any name breaks the equality.
    EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"in.png", "out.img"}));
}

TEST(Export, PngShowsThePaletteThroughTheSixBitDac) {
    TempDir dir;
    Picture picture;
    // Entry 5, for example, becomes {5, 250, 7}. Red and green run through all 256 values in
    // opposite directions, so mixed-up entries or channels show.
    for (std::size_t i = 0; i < kPaletteEntries; ++i) {
        // Low bits set on purpose: the screen never shows them.
        picture.palette[i] = {std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i | 3)};
    }
    // 7 and 251 share no factor, so the first 251 pixels use each index from 0 to 250 once, and
    // the pattern then repeats. One row further on the index moves by 320 * 7 % 251 = 232, so a
    // picture shifted by a row or a column does not match.
    for (std::size_t i = 0; i < kPixelCount; ++i) picture.pixels[i] = std::uint8_t(i * 7 % 251);
    write_picture_file(dir / "p.img", picture);

    const RunResult run = run_tool({(dir / "p.img").string(), (dir / "p.png").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    const RgbaImage png = decode_image(dir / "p.png");
    ASSERT_EQ(png.width, kScreenWidth);
    ASSERT_EQ(png.height, kScreenHeight);
    // PNG is lossless, so equality is exact here: the tool's PNG must hold the same colours that
    // shown_pixels works out from the palette and indices.
    EXPECT_EQ(rgb_pixels(png), shown_pixels(picture));
}

TEST(Export, AspectDoublesColumnsAndKeepsTheRowBoundarySharp) {
    TempDir dir;
    Picture picture;
    // 252 is 63 * 4, the highest six-bit level in the upper bits of a byte. It must come out as
    // full 255, which is why the expected colours below are not 252.
    picture.palette[1] = {252, 0, 0};
    picture.palette[2] = {0, 0, 252};
    // Rows 0..99 alternate indices 1 and 0 by column, rows 100..199 are all index 2.
    for (std::size_t i = 0; i < kPixelCount; ++i) {
        // Half of the 64000 pixels is 32000, which is 100 rows of 320. Since the width is even, i
        // % 2 is also the column's parity: i = 321 is row 1, column 1, and gets index 1.
        picture.pixels[i] = i < kPixelCount / 2 ? std::uint8_t(i % 2) : 2;
    }
    write_picture_file(dir / "p.img", picture);

    const RunResult run =
        run_tool({"--aspect", (dir / "p.img").string(), (dir / "p.png").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    const RgbaImage png = decode_image(dir / "p.png");
    // The picture's 320x200 becomes 640x480: columns are doubled exactly, while rows are scaled by
    // 480 / 200 = 2.4.
    ASSERT_EQ(png.width, 640);
    ASSERT_EQ(png.height, 480);
    const std::vector<Rgb> rgb = rgb_pixels(png);
    const Rgb red{255, 0, 0}, black{0, 0, 0}, blue{0, 0, 255};
    // Source row 100 starts exactly at 100 * 2.4 = 240.
    for (int x = 0; x < 640; ++x) {
        // x / 2 is the source column, so x = 2 and x = 3 both show column 1, which is red. Row 239
        // comes from source row 239 / 2.4 = 99.6, still in the upper half, and must carry no trace
        // of the blue below it.
        ASSERT_EQ(rgb[239 * 640 + x], (x / 2) % 2 ? red : black) << "x " << x;
        ASSERT_EQ(rgb[240 * 640 + x], blue) << "x " << x;
    }
}

TEST(Usage, HelpAndCommandLineMistakes) {
    // Help that was asked for is a success and goes to standard output, whereas the mistakes below
    // go to standard error.
    const RunResult help = run_tool({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Usage: vga-img"), std::string::npos);

    // None of the named files exist. Status 2 therefore also shows that the arguments are checked
    // before any file is opened, since a missing input ends with status 1.
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{}, "IN is required"},
        {{"a.png"}, "OUT is required"},
        {{"a.img", "b.img"}, "both .img"},
        {{"a.png", "b.png"}, "must be a .img"},
        {{"--aspect", "a.png", "b.img"}, "--aspect applies only"},
        {{"--fill", "a.img", "b.png"}, "--fill applies only"},
        {{"--dither", "1.5", "a.png", "b.img"}, "--dither"},
        {{"--order", "hue", "a.png", "b.img"}, "--order"},
        {{"--fit", "--stretch", "a.png", "b.img"}, "excludes"},
    };
    for (const auto& c : cases) {
        const RunResult run = run_tool(c.args);
        EXPECT_EQ(run.status, 2) << c.message;
        // rfind with start position 0 can match at the very beginning only, so this tests for a
        // prefix.
        EXPECT_EQ(run.err.rfind("vga-img: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
}

// One failing conversion. set_up fills the folder, then the tool is run on in and out, and its
// message must hold the path of named followed by reason. named is the input or the output,
// depending on which of them is at fault.
struct BadCase {
    const char* name;
    std::function<void(const TempDir&)> set_up;  // makes the input
    std::string in, out;                         // names inside the folder
    std::string named;                           // the file the message must name
    const char* reason;
};

// Writes a full image in the given format and keeps its first six tenths under `name`. The format
// is passed separately because the intermediate file has no extension.
void truncated_copy(const TempDir& dir, Format format, const std::string& name) {
    write_image(dir / "whole",
                make_image(300, 200,
                           [](int x, int y) {
                               // The conversion to a byte wraps at 256, so x = 299 gives 43. The
                               // varied pattern keeps the compressed image from shrinking to
                               // almost nothing, so that the cut falls inside its pixels.
                               return Rgb{std::uint8_t(x), std::uint8_t(y), std::uint8_t(x ^ y)};
                           }),
                format);
    const std::string bytes = read_file(dir / "whole");
    fs::remove(dir / "whole");
    // Multiplying before dividing keeps the cut close to six tenths: 1005 bytes give 603, where
    // dividing first would give 600.
    write_text(dir / name, bytes.substr(0, bytes.size() * 6 / 10));
}

TEST(BadInput, FailsWithAMessageNamingTheFileAndLeavesNoOutput) {
    // A valid input for the cases whose fault lies in the output path.
    const auto photo = [](const TempDir& dir) {
        write_image(dir / "in.png", red_blue_halves(), Format::Png);
    };
    const BadCase cases[] = {
        {"text file", [](const TempDir& d) { write_text(d / "in.png", "just some words\n"); },
         "in.png", "out.img", "in.png", "not a PNG, JPEG, GIF or BMP image"},
        {"empty file", [](const TempDir& d) { write_text(d / "in.png", ""); }, "in.png", "out.img",
         "in.png", "empty"},
        {"missing file", [](const TempDir&) {}, "in.png", "out.img", "in.png", "No such file"},
        {"truncated PNG", [](const TempDir& d) { truncated_copy(d, Format::Png, "in.png"); },
         "in.png", "out.img", "in.png", "truncated"},
        {"truncated JPEG", [](const TempDir& d) { truncated_copy(d, Format::Jpeg, "in.jpg"); },
         "in.jpg", "out.img", "in.jpg", "truncated"},
        {"truncated BMP", [](const TempDir& d) { truncated_copy(d, Format::Bmp, "in.bmp"); },
         "in.bmp", "out.img", "in.bmp", "truncated"},
        {"truncated GIF",
         [](const TempDir& d) {
             write_image(
                 d / "whole",
                 make_image(300, 200,
                            [](int x, int y) {
                                // Blocks of 20 pixels give 15 red levels and 10 green ones, 150
                                // colours in all, which fits a GIF palette of 256. The gradient in
                                // truncated_copy has far more colours than that.
                                return Rgb{std::uint8_t(x / 20 * 16), std::uint8_t(y / 20 * 16), 0};
                            }),
                 Format::Gif);
             const std::string bytes = read_file(d / "whole");
             fs::remove(d / "whole");
             write_text(d / "in.gif", bytes.substr(0, bytes.size() / 2));
         },
         "in.gif", "out.img", "in.gif", "truncated"},
        {"20000 x 20000 PNG", [](const TempDir& d) { write_blank_png(d / "in.png", 20000, 20000); },
         "in.png", "out.img", "in.png", "too large: 20000x20000"},
        {"output folder missing", photo, "in.png", "no/such/out.img", "no/such/out.img",
         "No such file or directory"},
        {"output inside a file", photo, "in.png", "in.png/out.img", "in.png/out.img",
         "Not a directory"},
        {"output is a folder",
         [&](const TempDir& d) {
             // The input is valid and a folder already sits at the output path, so the run can
             // fail only when it puts the finished picture in place.
             photo(d);
             fs::create_directory(d / "out.img");
         },
         "in.png", "out.img", "out.img", "cannot replace"},
        {"short picture file", [](const TempDir& d) { write_text(d / "in.img", "xyz"); }, "in.img",
         "out.png", "in.img", "not a picture file: 3 bytes"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        c.set_up(dir);
        // Taken after set_up and before the run, so the last check notices a file that was added
        // as well as one that was removed.
        const std::vector<std::string> before = entries(dir.path());
        const RunResult run = run_tool({(dir / c.in).string(), (dir / c.out).string()});
        EXPECT_EQ(run.status, 1);
        // The full path with its colon must appear, so a message that merely gives the reason does
        // not pass.
        EXPECT_NE(run.err.find((dir / c.named).string() + ": "), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
        EXPECT_EQ(entries(dir.path()), before) << "a file was left behind";
    }
}

TEST(BadInput, KeepsAnExistingOutputUntouched) {
    TempDir dir;
    // The input fails in decoding, so the old output survives only if the tool leaves it alone
    // until it has a finished picture.
    write_text(dir / "in.png", "not an image");
    write_text(dir / "out.img", "the old picture");
    const RunResult run = run_tool({(dir / "in.png").string(), (dir / "out.img").string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(read_file(dir / "out.img"), "the old picture");
}

}  // namespace
}  // namespace vgaimg::test
