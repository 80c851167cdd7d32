// How good the pictures are: photographs survive, dithering helps, the palette is ordered and
// exact in 6 bits.

#include <gtest/gtest.h>

#include <cmath>

#include "lib/convert/fit_screen.h"
#include "lib/convert/palette_order.h"
#include "lib/convert/picture_file.h"
#include "lib/convert/quantize.h"
#include "lib/convert/srgb.h"
#include "tests/img/img_test_support.h"
#include "tools/img/decode_image.h"

namespace vgaimg::test {
namespace {

// Base names only: the tests append .jpg for the photograph or .img for the shipped picture.
const char* const kSamples[] = {"fresh-flower", "water-drop", "yellow-flower"};

std::filesystem::path sample(const std::string& name) {
    return std::filesystem::path(SAMPLES_DIR) / name;
}

// Photograph -> picture file -> PNG, against the photograph resampled to the screen: what is
// lost is the quantisation to 256 colours of 6 bits per component.
TEST(Quality, PhotographRoundTripStaysCloseToTheResampledOriginal) {
    // Measured: fresh-flower 38.8 dB, water-drop 41.7 dB, yellow-flower 41.7 dB.
    const double floor_db = 35.0;
    for (const char* name : kSamples) {
        SCOPED_TRACE(name);
        TempDir dir;
        const std::string jpg = sample(std::string(name) + ".jpg").string();
        // The first run makes the picture file and the second exports it, so the second needs the
        // first to have succeeded; ASSERT ends the test otherwise.
        ASSERT_EQ(run_tool({jpg, (dir / "p.img").string()}).status, 0);
        ASSERT_EQ(run_tool({(dir / "p.img").string(), (dir / "p.png").string()}).status, 0);
        const std::vector<Rgb> shown = rgb_pixels(decode_image(dir / "p.png"));
        const std::vector<Rgb> resampled =
            rgb_pixels(decode_to_screen(ByteSource::open_file(jpg), FitMode::Fit));
        // psnr throws if the two lists differ in length, so the export must have as many pixels as
        // the resampled photograph.
        const double db = psnr(shown, resampled);
        RecordProperty(std::string(name) + "_psnr_db", std::to_string(db));
        std::printf("%s: %.2f dB\n", name, db);
        // 35 dB is a mean squared error of about 20.6, or roughly 4.5 steps of 255 per component.
        // EXPECT lets the remaining samples be measured after a miss.
        EXPECT_GT(db, floor_db);
    }
}

// A smooth two-dimensional gradient needs far more than 256 colours, so without dithering it
// bands. The eye averages neighbouring pixels; a Gaussian blur in linear light stands in for
// that, and the error is measured after blurring source and result alike.
std::vector<float> blurred_linear(const std::vector<Rgb>& rgb) {
    // Nine taps, reaching 4 / 1.5 or about 2.7 sigma to each side, where the weight has fallen to
    // about 0.03 of the centre's.
    constexpr int kRadius = 4;
    constexpr double kSigma = 1.5;
    std::vector<double> kernel(2 * kRadius + 1);
    double sum = 0;
    for (int i = -kRadius; i <= kRadius; ++i) {
        // The assignment's value is also added to sum. -i * i is the negated square, so the weight
        // is 1 at i = 0 and exp(-1 / 4.5), about 0.80, at i = 1 and i = -1.
        sum += kernel[std::size_t(i + kRadius)] = std::exp(-i * i / (2 * kSigma * kSigma));
    }
    // With weights that add up to 1, a flat area keeps its value after blurring.
    for (double& k : kernel) k /= sum;

    // Positions are computed from the screen size, not from the list, so rgb must hold exactly one
    // entry per screen pixel.
    const int w = kScreenWidth, h = kScreenHeight;
    std::vector<float> linear(rgb.size() * 3), across(linear.size()), out(linear.size());
    for (std::size_t i = 0; i < rgb.size(); ++i) {
        linear[3 * i] = srgb_to_linear(rgb[i].r);
        linear[3 * i + 1] = srgb_to_linear(rgb[i].g);
        linear[3 * i + 2] = srgb_to_linear(rgb[i].b);
    }
    // Gives the position of a pixel's red component; adding c selects the others. Clamping repeats
    // the border pixel outside the screen: at(-2, 0) is 0, the same as at(0, 0), while at(1, 1) is
    // 3 * (w + 1).
    const auto at = [&](int x, int y) {
        return 3 *
               (std::size_t(std::clamp(y, 0, h - 1)) * w + std::size_t(std::clamp(x, 0, w - 1)));
    };
    // A Gaussian separates into a horizontal and a vertical pass, 9 + 9 products per component
    // instead of 81. Each pass writes to its own buffer, since neighbours still need the values
    // from before that pass.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) {
                double v = 0;
                for (int i = -kRadius; i <= kRadius; ++i)
                    v += kernel[std::size_t(i + kRadius)] * linear[at(x + i, y) + c];
                across[at(x, y) + c] = float(v);
            }
    // The second pass must read across, not linear, or the horizontal blur would be lost.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) {
                double v = 0;
                for (int i = -kRadius; i <= kRadius; ++i)
                    v += kernel[std::size_t(i + kRadius)] * across[at(x, y + i) + c];
                out[at(x, y) + c] = float(v);
            }
    return out;
}

// Root mean square over all components of the two blurred images; both lists must be screen-sized,
// as blurred_linear requires.
double blurred_error(const std::vector<Rgb>& a, const std::vector<Rgb>& b) {
    const std::vector<float> ba = blurred_linear(a), bb = blurred_linear(b);
    double sum = 0;
    for (std::size_t i = 0; i < ba.size(); ++i) {
        // The blur is done in linear light, but the difference is taken after converting back to
        // sRGB, so the error is counted in sRGB steps.
        const double d = double(linear_to_srgb(ba[i])) - double(linear_to_srgb(bb[i]));
        sum += d * d;
    }
    return std::sqrt(sum / double(ba.size()));
}

TEST(Quality, DitheringBeatsNoDitheringOnASmoothGradient) {
    // The formulas run from (40, 30, 160) at the origin to (220, 230, 60) at x = 319, y = 199, so
    // no component leaves the range of a byte.
    const RgbaImage gradient = make_image(kScreenWidth, kScreenHeight, [](int x, int y) {
        return Rgb{std::uint8_t(40 + x * 180 / 319), std::uint8_t(30 + y * 200 / 199),
                   std::uint8_t(160 - (x + y) * 100 / 518)};
    });
    const std::vector<Rgb> source = rgb_pixels(gradient);
    // Both calls get the same gradient and differ only in the second argument, so any gap between
    // the errors comes from dithering.
    const double dithered = blurred_error(shown_pixels(quantize(gradient, 1.0f)), source);
    const double plain = blurred_error(shown_pixels(quantize(gradient, 0.0f)), source);
    // Measured: 0.81 dithered against 2.31 without (RMS, in 8-bit sRGB steps).
    std::printf("blurred RMS error: dithered %.3f, undithered %.3f\n", dithered, plain);
    // The bound is relative: with the measured 2.31 undithered, the limit is about 1.39, which
    // 0.81 meets with room to spare.
    EXPECT_LT(dithered, 0.6 * plain);
}

TEST(Quality, PaletteIsExactInSixBitsAndHoldsBlack) {
    const Picture picture = quantize(
        decode_to_screen(ByteSource::open_file(sample("water-drop.jpg")), FitMode::Fit), 1.0f);
    bool black = false;
    for (const Rgb& c : picture.palette) {
        // The shift keeps the upper six bits, and dac_byte must rebuild the same byte from them; a
        // component that carries anything more fails.
        for (std::uint8_t byte : {c.r, c.g, c.b}) ASSERT_EQ(byte, dac_byte(byte >> 2));
        black = black || c == Rgb{};
    }
    EXPECT_TRUE(black);
}

// Ranks an entry by the colour the screen shows for it, not by its stored bytes.
double shown_luminance(Rgb entry) {
    const Rgb c = shown_colour(entry);
    return relative_luminance(c.r, c.g, c.b);
}

// Converts each photograph twice, in the default order and with --order none, so that the second
// result serves as the control for the first.
TEST(PaletteOrder, BrightnessOrderRisesWithTheIndexAndLooksTheSame) {
    for (const char* name : kSamples) {
        SCOPED_TRACE(name);
        TempDir dir;
        const std::string jpg = sample(std::string(name) + ".jpg").string();
        ASSERT_EQ(run_tool({jpg, (dir / "bright.img").string()}).status, 0);
        ASSERT_EQ(run_tool({"--order", "none", jpg, (dir / "none.img").string()}).status, 0);
        const Picture bright = read_picture_file(dir / "bright.img");
        const Picture none = read_picture_file(dir / "none.img");

        bool none_is_sorted = true;
        for (std::size_t i = 1; i < kPaletteEntries; ++i) {
            EXPECT_LE(shown_luminance(bright.palette[i - 1]), shown_luminance(bright.palette[i]))
                << "index " << i;
            // Turns false at the first pair that falls in luminance and stays false. Were it still
            // true at the end, the rising order checked above could have come from the quantiser
            // alone.
            none_is_sorted = none_is_sorted && shown_luminance(none.palette[i - 1]) <=
                                                   shown_luminance(none.palette[i]);
        }
        EXPECT_FALSE(none_is_sorted) << "the quantiser's own order proves nothing here";
        // Black has the lowest luminance there is, so a rising order puts it at index 0.
        EXPECT_EQ(bright.palette[0], Rgb{});
        // Compares colours, not indices: the palettes differ in order, so the pixel bytes may
        // differ while the picture looks the same.
        EXPECT_EQ(shown_pixels(bright), shown_pixels(none));
    }
}

TEST(PaletteOrder, ShippedSamplesAreFullPictureFilesInBrightnessOrder) {
    for (const char* name : kSamples) {
        SCOPED_TRACE(name);
        const std::filesystem::path img = sample(std::string(name) + ".img");
        // The size is checked before the file is read, and ASSERT stops the test on a mismatch.
        ASSERT_EQ(std::filesystem::file_size(img), kPictureFileSize);
        const Picture picture = read_picture_file(img);
        for (std::size_t i = 1; i < kPaletteEntries; ++i) {
            ASSERT_LE(shown_luminance(picture.palette[i - 1]), shown_luminance(picture.palette[i]));
        }
    }
}

TEST(PaletteOrder, RemapsPixelsWithTheirColours) {
    Picture picture;
    picture.palette[0] = {252, 252, 252};
    picture.palette[1] = {0, 0, 0};
    picture.palette[2] = {0, 252, 0};
    picture.palette[3] = {252, 0, 0};
    // Cycles through the four entries set above, so each of them is used and a wrongly remapped
    // index changes a visible colour.
    for (std::size_t i = 0; i < kPixelCount; ++i) picture.pixels[i] = std::uint8_t(i % 4);
    // Taken before the call because order_by_brightness changes picture in place.
    const std::vector<Rgb> before = shown_pixels(picture);
    order_by_brightness(picture);
    EXPECT_EQ(shown_pixels(picture), before);
    // 252 black entries and entry 1 share luminance 0 and keep their order: entry 1 comes first.
    EXPECT_EQ(picture.pixels[1], 0);
    // The 253 black entries fill indices 0 to 252, so the three colours follow from 253. Red comes
    // before green because green weighs more in luminance.
    EXPECT_EQ(picture.palette[253], (Rgb{252, 0, 0}));
    EXPECT_EQ(picture.palette[254], (Rgb{0, 252, 0}));
    EXPECT_EQ(picture.palette[255], (Rgb{252, 252, 252}));
}

}  // namespace
}  // namespace vgaimg::test
