#include "lib/render/indexed_screen.h"

#include <algorithm>
#include <vector>

#include "lib/render/screen_picture.h"
#include "lib/render/text_font.h"

namespace vga {
namespace {

// The source dots output dot `i` of `count` covers along an axis of
// `source` dots: the one nearest its centre and, when the output is
// smaller, those whose centres it covers (each source dot in one output dot).
struct Span {
    int centre, first, last;
};

std::vector<Span> spans(int source, int count) {
    // The first source dot whose centre lies at or past output edge `i`.
    const auto from_edge = [&](long long i) {
        return static_cast<int>((2 * i * source - count + 2LL * count - 1) / (2LL * count));
    };
    std::vector<Span> out(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const int centre = static_cast<int>((2LL * i + 1) * source / (2LL * count));
        if (count >= source)
            out[i] = {centre, centre, centre};
        else
            out[i] = {centre, from_edge(i), from_edge(i + 1) - 1};
    }
    return out;
}

// The text screen's 720x400 dots: each dot's palette index and whether it
// is a lit glyph dot.  Attribute byte: foreground in bits 0-3, background in
// bits 4-6; bit 7 (blink) is shown steadily.  Characters 0xC0-0xDF repeat
// their eighth column into the ninth, so that line drawings join up.
struct TextDots {
    std::vector<std::uint8_t> index =
        std::vector<std::uint8_t>(kTextScreenWidth * kTextScreenHeight);
    std::vector<std::uint8_t> lit = std::vector<std::uint8_t>(kTextScreenWidth * kTextScreenHeight);
};

TextDots text_dots(const Frame& frame) {
    const GlyphTable& font = text_font();
    TextDots dots;
    for (int cell = 0; cell < kTextCells; ++cell) {
        const std::uint8_t character = frame.text[cell] & 0xFF;
        const std::uint8_t attribute = frame.text[cell] >> 8;
        const std::uint8_t fg = kTextColourEntry[attribute & 0x0F] & frame.pel_mask;
        const std::uint8_t bg = kTextColourEntry[(attribute >> 4) & 0x07] & frame.pel_mask;
        const bool joins = character >= 0xC0 && character <= 0xDF;
        const Glyph& glyph = font[character];
        const std::size_t origin =
            static_cast<std::size_t>(cell / kTextColumns) * kGlyphHeight * kTextScreenWidth +
            static_cast<std::size_t>(cell % kTextColumns) * kGlyphWidth;
        for (int row = 0; row < kGlyphHeight; ++row) {
            std::uint16_t bits = glyph[row];
            if (joins && (bits & 2)) bits |= 1;
            const std::size_t at = origin + static_cast<std::size_t>(row) * kTextScreenWidth;
            for (int x = 0; x < kGlyphWidth; ++x) {
                const bool on = (bits >> (kGlyphWidth - 1 - x)) & 1;
                dots.index[at + x] = on ? fg : bg;
                dots.lit[at + x] = on;
            }
        }
    }
    return dots;
}

void draw_text(const Frame& frame, IndexedImage& image) {
    const TextDots dots = text_dots(frame);
    const std::vector<Span> across = spans(kTextScreenWidth, image.width);
    const std::vector<Span> down = spans(kTextScreenHeight, image.height);
    std::uint8_t* out = image.index.data();
    for (const Span& row : down) {
        for (const Span& column : across) {
            std::size_t from =
                static_cast<std::size_t>(row.centre) * kTextScreenWidth + column.centre;
            for (int y = row.first; y <= row.last && !dots.lit[from]; ++y) {
                for (int x = column.first; x <= column.last; ++x) {
                    const std::size_t at = static_cast<std::size_t>(y) * kTextScreenWidth + x;
                    if (dots.lit[at]) {
                        from = at;
                        break;
                    }
                }
            }
            *out++ = dots.index[from];
        }
    }
}

void draw_graphics(const Frame& frame, IndexedImage& image) {
    const auto mask = [m = frame.pel_mask](std::uint8_t p) -> std::uint8_t { return p & m; };
    if (image.width == kWidth && image.height == kHeight) {
        std::transform(frame.pixels.begin(), frame.pixels.end(), image.index.begin(), mask);
        return;
    }
    const std::vector<Span> across = spans(kWidth, image.width);
    const std::vector<Span> down = spans(kHeight, image.height);
    std::uint8_t* out = image.index.data();
    for (const Span& row : down) {
        const std::uint8_t* in =
            frame.pixels.data() + static_cast<std::size_t>(row.centre) * kWidth;
        for (const Span& column : across) *out++ = mask(in[column.centre]);
    }
}

}  // namespace

IndexedImage render(const Frame& frame, int width, int height) {
    IndexedImage image;
    image.width = width;
    image.height = height;
    image.index.assign(static_cast<std::size_t>(width) * height, 0);
    if (frame.mode == kModeGraphics) {
        draw_graphics(frame, image);
    } else if (frame.mode == kModeText) {
        draw_text(frame, image);
    } else {
        return image;  // black: index 0 of an all-black palette
    }
    std::transform(frame.dac.begin(), frame.dac.end(), image.rgb.begin(), expand6);
    return image;
}

}  // namespace vga
