#include "lib/render/sharp_scaler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

namespace vga {
namespace {

std::vector<std::uint32_t> scaled(const std::vector<std::uint32_t>& picture, int picture_w,
                                  int picture_h, int window_w, int window_h,
                                  bool scanlines = false) {
    const DisplayLayout layout = fit(window_w, window_h, picture_w, picture_h, Aspect::FourThree);
    SharpScaler scaler(layout, picture_w, picture_h, scanlines);
    std::vector<std::uint32_t> out(static_cast<std::size_t>(layout.target.w) * layout.target.h);
    scaler.scale(picture.data(), out.data(), layout.target.w);
    return out;
}

// Every whole factor from 1 up: exact blocks, and nothing written beyond a
// row into what lies right of the target, in rows 16-byte aligned (widened
// straight into the output) and not.
TEST(SharpScaler, WholeFactorsAreExactBlocksWithinTheirRows) {
    std::vector<std::uint32_t> picture(320 * 200);
    for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = (i * 2654435761u) & 0xFFFFFF;
    for (int k = 1; k <= 10; ++k)
        for (int margin : {4, 5}) {
            SCOPED_TRACE(std::to_string(k) + "x, " + std::to_string(margin) + " dots right");
            const int w = 320 * k, h = 200 * k, pitch = w + margin;
            const DisplayLayout layout = fit(w, h, 320, 200, Aspect::Square);
            ASSERT_TRUE(layout.exact());
            SharpScaler scaler(layout, 320, 200);
            std::vector<std::uint32_t> out(static_cast<std::size_t>(pitch) * h, 0xABCDEF);
            scaler.scale(picture.data(), out.data(), pitch);
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x)
                    ASSERT_EQ(out[y * pitch + x], picture[(y / k) * 320 + x / k]) << x << "," << y;
                for (int x = w; x < pitch; ++x)
                    ASSERT_EQ(out[y * pitch + x], 0xABCDEFu) << x << "," << y;
            }
        }
}

TEST(SharpScaler, OnlyTheFractionIsSmoothedAndOnlyBetweenNeighbours) {
    // Rows of one colour each: 200 rows into 960 (4 whole, then 800 -> 960).
    std::vector<std::uint32_t> picture(320 * 200);
    auto colour = [](int row) { return static_cast<std::uint32_t>(row % 2 ? 0xFFFFFF : 0x000000); };
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) picture[y * 320 + x] = colour(y);
    const auto out = scaled(picture, 320, 200, 1280, 960);
    // Down the rows: runs of each source row's own colour, in order, at
    // least 3 dots tall, with at most 2 grey (mixed) rows between runs.
    std::vector<int> runs;  // lengths of plain runs
    int greys_between = 0;
    for (int y = 0; y < 960; ++y) {
        const std::uint32_t dot = out[y * 1280];
        for (int x = 1; x < 1280; ++x) ASSERT_EQ(out[y * 1280 + x], dot) << "row " << y;
        if (dot != 0x000000 && dot != 0xFFFFFF) {
            ASSERT_LE(++greys_between, 2) << "row " << y;
            continue;
        }
        const bool continues = greys_between == 0 && y > 0 && out[(y - 1) * 1280] == dot;
        if (continues) {
            ++runs.back();
        } else {
            ASSERT_EQ(dot, colour(static_cast<int>(runs.size()))) << "row " << y;
            runs.push_back(1);
        }
        greys_between = 0;
    }
    ASSERT_EQ(runs.size(), 200u);
    for (int length : runs) EXPECT_GE(length, 3);
}

// Scanlines darken exactly the gap rows, each dot's channels to 146/256 of
// what the plain scaling gives, in windows with and without smoothing.
TEST(SharpScaler, ScanlinesDarkenOnlyTheGapRows) {
    std::vector<std::uint32_t> picture(320 * 200);
    for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = (i * 2654435761u) & 0xFFFFFF;
    auto darker = [](std::uint32_t dot) {
        std::uint32_t out = 0;
        for (int shift : {0, 8, 16}) out |= (((dot >> shift) & 0xFF) * 146 >> 8) << shift;
        return out;
    };
    for (const auto& [w, h] : {std::pair{1600, 1200}, std::pair{960, 720}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        const auto plain = scaled(picture, 320, 200, w, h);
        const auto crt = scaled(picture, 320, 200, w, h, true);
        std::vector<bool> gap_row(h, false);
        for (const ScanlineGap& gap : scanline_gaps(Rect{0, 0, w, h}, 200))
            for (int y = gap.top; y < gap.top + gap.height; ++y) gap_row[y] = true;
        EXPECT_EQ(std::count(gap_row.begin(), gap_row.end(), true), h / 600 * 200);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const std::uint32_t dot = plain[y * w + x];
                ASSERT_EQ(crt[y * w + x], gap_row[y] ? darker(dot) : dot) << x << "," << y;
            }
    }
}

// Palette entries come out as their colours would, in windows with and
// without smoothing (mixed rows need two looked-up rows at once), larger
// and smaller than the picture, and again for a later frame's palette on
// the same scaler.
TEST(SharpScaler, PaletteEntriesScaleAsTheirColoursDo) {
    std::vector<std::uint8_t> index(320 * 200);
    for (std::size_t i = 0; i < index.size(); ++i)
        index[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 13);
    for (const auto& [w, h] : {std::pair{960, 720}, std::pair{1440, 1080}, std::pair{200, 150}})
        for (const bool scanlines : {false, true}) {
            SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + (scanlines ? " crt" : ""));
            const DisplayLayout layout = fit(w, h, 320, 200, Aspect::FourThree);
            SharpScaler scaler(layout, 320, 200, scanlines);
            for (std::uint32_t seed : {1u, 77u}) {
                std::array<std::uint32_t, 256> palette;
                for (int i = 0; i < 256; ++i) palette[i] = (i * 2654435761u * seed) & 0xFFFFFF;
                std::vector<std::uint32_t> picture(index.size());
                for (std::size_t i = 0; i < index.size(); ++i) picture[i] = palette[index[i]];
                std::vector<std::uint32_t> out(static_cast<std::size_t>(layout.target.w) *
                                               layout.target.h);
                scaler.scale(index.data(), palette, out.data(), layout.target.w);
                ASSERT_EQ(out, scaled(picture, 320, 200, w, h, scanlines)) << "seed " << seed;
            }
        }
}

// Drawing only the target rows made from rows that changed brings the
// previous frame's output to the new frame's exactly, and the spans it
// returns hold every row that differs, but not every row.
TEST(SharpScaler, ChangedRowsAloneBringAFrameUpToDate) {
    std::array<std::uint32_t, 256> palette;
    for (int i = 0; i < 256; ++i) palette[i] = (i * 2654435761u) & 0xFFFFFF;
    std::vector<std::uint8_t> before(320 * 200);
    for (std::size_t i = 0; i < before.size(); ++i)
        before[i] = static_cast<std::uint8_t>((i * 40503u) >> 7);
    std::vector<std::uint8_t> after = before;
    std::vector<bool> rows(200, false);
    for (int y : {0, 57, 58, 120, 199}) {
        rows[y] = true;
        for (int x = 0; x < 320; ++x) after[y * 320 + x] ^= 0x5A;
    }
    for (const auto& [w, h] : {std::pair{960, 720}, std::pair{1440, 1080}, std::pair{200, 150}})
        for (const bool scanlines : {false, true}) {
            SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + (scanlines ? " crt" : ""));
            const DisplayLayout layout = fit(w, h, 320, 200, Aspect::FourThree);
            const int tw = layout.target.w, th = layout.target.h;
            SharpScaler scaler(layout, 320, 200, scanlines);
            std::vector<std::uint32_t> old_frame(static_cast<std::size_t>(tw) * th);
            std::vector<std::uint32_t> new_frame = old_frame;
            scaler.scale(before.data(), palette, old_frame.data(), tw);
            scaler.scale(after.data(), palette, new_frame.data(), tw);
            std::vector<std::uint32_t> out = old_frame;
            const std::vector<RowSpan> drawn =
                scaler.scale(after.data(), palette, out.data(), tw, &rows);
            ASSERT_EQ(out, new_frame);
            std::vector<bool> in_span(th, false);
            for (const RowSpan& span : drawn)
                std::fill_n(in_span.begin() + span.top, span.count, true);
            for (int y = 0; y < th; ++y) {
                const bool differs =
                    !std::equal(&old_frame[y * tw], &old_frame[y * tw] + tw, &new_frame[y * tw]);
                EXPECT_TRUE(!differs || in_span[y]) << "row " << y;
            }
            EXPECT_LT(std::count(in_span.begin(), in_span.end(), true), th / 4);
        }
}

// The plain C++ and the SSE2 row loops give the same dots, whatever the
// window's shape: whole factors (widened straight into aligned output, or
// not when the output is not aligned), fractions above and below the
// picture, both aspects, graphics and text sizes, plain and with scanlines,
// from XRGB and from palette entries.
TEST(SharpScaler, PortableAndSse2RowsDrawTheSameDots) {
    const ScalerRows* sse2 = sse2_rows();
    if (!sse2) GTEST_SKIP() << "this build does not target SSE2";
    std::array<std::uint32_t, 256> palette;
    for (int i = 0; i < 256; ++i) palette[i] = (i * 2654435761u) & 0xFFFFFF;
    for (const auto& [pw, ph] : {std::pair{320, 200}, std::pair{720, 400}}) {
        std::vector<std::uint8_t> index(static_cast<std::size_t>(pw) * ph);
        for (std::size_t i = 0; i < index.size(); ++i)
            index[i] = static_cast<std::uint8_t>((i * 40503u) >> 5);
        std::vector<std::uint32_t> picture(index.size());
        for (std::size_t i = 0; i < index.size(); ++i) picture[i] = palette[index[i]];
        std::vector<std::pair<int, int>> windows;
        for (int w = 97; w <= 2000; w += 173) windows.push_back({w, w * 5 / 7 + w % 13});
        for (int k = 1; pw * k <= 2600; ++k) windows.push_back({pw * k, ph * k});
        for (const auto& [w, h] : windows)
            for (const Aspect aspect : {Aspect::FourThree, Aspect::Square})
                for (const bool scanlines : {false, true})
                    for (const int shift : {0, 1}) {  // output 16-byte aligned or not
                        SCOPED_TRACE(std::to_string(pw) + " picture in " + std::to_string(w) + "x" +
                                     std::to_string(h) + (scanlines ? " crt" : "") +
                                     (aspect == Aspect::Square ? " square" : "") +
                                     (shift ? " unaligned" : ""));
                        const DisplayLayout layout = fit(w, h, pw, ph, aspect);
                        const int pitch = layout.target.w + 4;
                        const std::size_t size =
                            static_cast<std::size_t>(pitch) * layout.target.h + shift;
                        SharpScaler plain(layout, pw, ph, scanlines, portable_rows());
                        SharpScaler fast(layout, pw, ph, scanlines, *sse2);
                        std::vector<std::uint32_t> expected(size), got(size);
                        plain.scale(picture.data(), expected.data() + shift, pitch);
                        fast.scale(picture.data(), got.data() + shift, pitch);
                        ASSERT_EQ(got, expected) << "from XRGB";
                        plain.scale(index.data(), palette, expected.data() + shift, pitch);
                        fast.scale(index.data(), palette, got.data() + shift, pitch);
                        ASSERT_EQ(got, expected) << "from palette entries";
                    }
    }
}

}  // namespace
}  // namespace vga
