#include "lib/render/indexed_screen.h"

#include <algorithm>
#include <array>
#include <cstring>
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

// Text colours are DAC entries below 64 (kTextColourEntry), so the top bit
// of a dot's index is free to say that it is a lit glyph dot.
constexpr std::uint8_t kLit = 0x80;

// The eight leftmost dots of a glyph row (bits 8 to 1) as eight bytes,
// 0xFF where lit, in screen order.
const std::array<std::uint64_t, 256>& row_masks() {
    static const std::array<std::uint64_t, 256> masks = [] {
        std::array<std::uint64_t, 256> table{};
        for (unsigned bits = 0; bits < 256; ++bits) {
            std::uint8_t bytes[8];
            for (int x = 0; x < 8; ++x) bytes[x] = (bits >> (7 - x)) & 1 ? 0xFF : 0x00;
            std::memcpy(&table[bits], bytes, 8);
        }
        return table;
    }();
    return masks;
}

// The text screen's 720x400 dots into `dots`: each dot's palette index, with
// `lit` added on a glyph's dots (kLit, or 0 for the indices alone).  Attribute byte: foreground in
// bits 0-3, background in bits 4-6; bit 7 (blink) is shown steadily.  Characters 0xC0-0xDF repeat
// their eighth column into the ninth, so that line drawings join up.
void text_dots(const Frame& frame, std::uint8_t* dots, std::uint8_t lit) {
    const GlyphTable& font = text_font();
    const std::array<std::uint64_t, 256>& masks = row_masks();
    constexpr std::uint64_t kEveryByte = 0x0101010101010101;
    for (int cell = 0; cell < kTextCells; ++cell) {
        const std::uint8_t character = frame.text[cell] & 0xFF;
        const std::uint8_t attribute = frame.text[cell] >> 8;
        const std::uint8_t bg = kTextColourEntry[(attribute >> 4) & 0x07] & frame.pel_mask;
        const std::uint8_t fg = (kTextColourEntry[attribute & 0x0F] & frame.pel_mask) | lit;
        const std::uint64_t bgs = bg * kEveryByte, flip = (bg ^ fg) * kEveryByte;
        const bool joins = character >= 0xC0 && character <= 0xDF;
        const Glyph& glyph = font[character];
        std::uint8_t* origin =
            dots + static_cast<std::size_t>(cell / kTextColumns) * kGlyphHeight * kTextScreenWidth +
            static_cast<std::size_t>(cell % kTextColumns) * kGlyphWidth;
        for (int row = 0; row < kGlyphHeight; ++row) {
            unsigned bits = glyph[row];
            if (joins && (bits & 2)) bits |= 1;
            std::uint8_t* out = origin + static_cast<std::size_t>(row) * kTextScreenWidth;
            const std::uint64_t eight = bgs ^ (flip & masks[bits >> 1]);
            std::memcpy(out, &eight, 8);
            out[8] = bits & 1 ? fg : bg;
        }
    }
}

// The dot `span` of `line` (its dots `stride` apart) shows: its centre when
// lit, else the first lit dot, else the centre.
std::uint8_t pick(const std::uint8_t* line, std::size_t stride, const Span& span) {
    // From the last to the first, the centre last of all: what is taken
    // last wins.  Without branches, as lit dots come in no order to predict.
    std::uint8_t shown = line[span.centre * stride];
    for (int i = span.last; i >= span.first; --i) {
        const std::uint8_t dot = line[i * stride];
        shown = (dot & kLit) ? dot : shown;
    }
    const std::uint8_t centre = line[span.centre * stride];
    return (centre & kLit) ? centre : shown;
}

// A picture whose dots each cover dots of one cell alone (80*a x 25*b, a
// at most 9, b at most 16; 320x200 among them): every cell is cut the same
// way, a dot shows the cell's foreground when any glyph dot it covers is
// lit, so the glyphs' bits are read directly.
bool cells_whole(const IndexedImage& image) {
    return image.width % kTextColumns == 0 && image.width <= kTextScreenWidth &&
           image.height % kTextRows == 0 && image.height <= kTextScreenHeight;
}

void draw_whole_cells(const Frame& frame, IndexedImage& image) {
    const int across = image.width / kTextColumns, down = image.height / kTextRows;
    // The glyph bits (bit 8 the leftmost) each dot of a cell covers, and the
    // glyph rows: a cell is cut as the whole screen is.
    std::vector<unsigned> columns;
    for (const Span& span : spans(kGlyphWidth, across)) {
        unsigned mask = 0;
        for (int x = span.first; x <= span.last; ++x) mask |= 1u << (kGlyphWidth - 1 - x);
        columns.push_back(mask);
    }
    const std::vector<Span> rows = spans(kGlyphHeight, down);
    const GlyphTable& font = text_font();
    for (int cell = 0; cell < kTextCells; ++cell) {
        const std::uint8_t character = frame.text[cell] & 0xFF;
        const std::uint8_t attribute = frame.text[cell] >> 8;
        const std::uint8_t bg = kTextColourEntry[(attribute >> 4) & 0x07] & frame.pel_mask;
        const std::uint8_t fg = kTextColourEntry[attribute & 0x0F] & frame.pel_mask;
        const bool joins = character >= 0xC0 && character <= 0xDF;
        const Glyph& glyph = font[character];
        std::uint8_t* origin = image.index.data() +
                               static_cast<std::size_t>(cell / kTextColumns) * down * image.width +
                               static_cast<std::size_t>(cell % kTextColumns) * across;
        for (int r = 0; r < down; ++r) {
            unsigned bits = 0;
            for (int row = rows[r].first; row <= rows[r].last; ++row) bits |= glyph[row];
            if (joins && (bits & 2)) bits |= 1;
            std::uint8_t* out = origin + static_cast<std::size_t>(r) * image.width;
            for (int k = 0; k < across; ++k) out[k] = bits & columns[k] ? fg : bg;
        }
    }
}

// Across, then down: a dot shows a lit dot of the centre row's span first.
void draw_text(const Frame& frame, IndexedImage& image) {
    if (image.width == kTextScreenWidth && image.height == kTextScreenHeight) {
        text_dots(frame, image.index.data(), 0);
        return;
    }
    if (cells_whole(image)) return draw_whole_cells(frame, image);
    const std::size_t width = static_cast<std::size_t>(image.width);
    std::vector<std::uint8_t> dots(static_cast<std::size_t>(kTextScreenWidth) * kTextScreenHeight);
    text_dots(frame, dots.data(), kLit);
    const std::vector<Span> across = spans(kTextScreenWidth, image.width);
    std::vector<std::uint8_t> rows(width * kTextScreenHeight);  // 400 rows, narrowed
    for (int y = 0; y < kTextScreenHeight; ++y) {
        const std::uint8_t* in = &dots[static_cast<std::size_t>(y) * kTextScreenWidth];
        std::uint8_t* out = &rows[y * width];
        for (std::size_t x = 0; x < width; ++x) out[x] = pick(in, 1, across[x]);
    }
    const std::vector<Span> down = spans(kTextScreenHeight, image.height);
    std::uint8_t* out = image.index.data();
    for (const Span& row : down)
        for (std::size_t x = 0; x < width; ++x) *out++ = pick(&rows[x], width, row) & ~kLit;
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
