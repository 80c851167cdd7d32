#include "lib/render/text_font.h"

#include <stb/stb_easy_font.h>

namespace vga {
namespace {

constexpr std::uint16_t kFullRow = (1u << kGlyphWidth) - 1;

// stb_easy_font strokes letters on a grid of unit squares, capitals seven
// units tall with descenders down to unit nine.  Units map to one dot
// across; down, the seven capital rows are doubled and the two descender
// rows kept single, which fills the 16-dot cell.
Glyph stroke_glyph(char c) {
    struct Vertex {
        float x, y, z;
        unsigned char colour[4];
    };
    Vertex quads[4 * 64];
    char text[2] = {c, 0};
    const int count = stb_easy_font_print(0, 0, text, nullptr, quads, sizeof quads);
    Glyph glyph{};
    for (int q = 0; q < count; ++q) {
        const Vertex& from = quads[4 * q];
        const Vertex& to = quads[4 * q + 2];
        for (int unit_y = static_cast<int>(from.y); unit_y < static_cast<int>(to.y); ++unit_y) {
            for (int unit_x = static_cast<int>(from.x); unit_x < static_cast<int>(to.x); ++unit_x) {
                const std::uint16_t dot = static_cast<std::uint16_t>(1u << (7 - unit_x));
                if (unit_y < 7) {
                    glyph[2 * unit_y] |= dot;
                    glyph[2 * unit_y + 1] |= dot;
                } else if (unit_y < 9) {
                    glyph[7 + unit_y] |= dot;
                }
            }
        }
    }
    return glyph;
}

Glyph block_glyph(int first_row, int end_row, std::uint16_t columns) {
    Glyph glyph{};
    for (int row = first_row; row < end_row; ++row) glyph[row] = columns;
    return glyph;
}

Glyph shade_glyph(int density) {  // 1, 2 or 3 quarters lit
    Glyph glyph{};
    for (int row = 0; row < kGlyphHeight; ++row) {
        const std::uint16_t even = density == 1 ? 0x111 : density == 2 ? 0x155 : 0x1BB;
        const std::uint16_t odd = density == 1 ? 0x044 : density == 2 ? 0x0AA : 0x0EE;
        glyph[row] = (row % 2 == 0) ? even : odd;
    }
    return glyph;
}

GlyphTable build() {
    GlyphTable table{};
    for (int c = 33; c < 127; ++c) table[c] = stroke_glyph(static_cast<char>(c));
    table[0xB0] = shade_glyph(1);
    table[0xB1] = shade_glyph(2);
    table[0xB2] = shade_glyph(3);
    table[0xDB] = block_glyph(0, kGlyphHeight, kFullRow);
    table[0xDC] = block_glyph(kGlyphHeight / 2, kGlyphHeight, kFullRow);
    table[0xDD] = block_glyph(0, kGlyphHeight, 0x1F0);
    table[0xDE] = block_glyph(0, kGlyphHeight, 0x00F);
    table[0xDF] = block_glyph(0, kGlyphHeight / 2, kFullRow);
    return table;
}

}  // namespace

const GlyphTable& text_font() {
    static const GlyphTable table = build();
    return table;
}

}  // namespace vga
