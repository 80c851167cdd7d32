// The glyphs of the text screen: 9x16 cells, bit 8 the leftmost dot.
// Printable ASCII comes from a small public-domain stroke font; the block
// and shade characters of the PC character set are drawn directly; other
// codes are blank cells.
#pragma once

#include <array>
#include <cstdint>

namespace vga {

inline constexpr int kGlyphWidth = 9;
inline constexpr int kGlyphHeight = 16;

using Glyph = std::array<std::uint16_t, kGlyphHeight>;  // one row of dots a line
using GlyphTable = std::array<Glyph, 256>;

const GlyphTable& text_font();

}  // namespace vga
