// Writes the web player's constants as JavaScript, from the same C++ facts
// the recorders and the monitor use: the retrace rate, the screen's sizes,
// the text font's cell, the change stream's version and the attribute
// controller's map of text colours, the CRT lines' shade.  The page builder
// puts the file into screen.js where the line "  /* player_data.js */" stands.
//   player_data OUT.js
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "adapter/frame.h"
#include "adapter/retrace_rate.h"
#include "frontends/web/change_stream.h"
#include "lib/render/display_layout.h"
#include "lib/render/text_font.h"

namespace {

std::string constants() {
    using namespace vga;
    std::string out;
    char line[160];
    const auto add = [&](const char* format, auto... values) {
        std::snprintf(line, sizeof line, format, values...);
        out += line;
    };
    add("  const kRate = %g;  // retraces (frames) a second\n", kRefreshHz);
    add("  const kWidth = %d, kHeight = %d, kPixels = kWidth * kHeight, kCells = %d * %d;\n",
        kWidth, kHeight, kTextColumns, kTextRows);
    add("  const kGlyphWidth = %d, kGlyphHeight = %d;\n", kGlyphWidth, kGlyphHeight);
    add("  const kTextWidth = %d * kGlyphWidth, kTextHeight = %d * kGlyphHeight;\n", kTextColumns,
        kTextRows);
    add("  const kVersion = %d;\n", web::kStreamVersion);
    add("  const kModeGraphics = 0x%02x, kModeText = 0x%02x;\n", kModeGraphics, kModeText);
    out += "  // The attribute controller's map from the 16 text colours to DAC entries.\n";
    out += "  const kTextColourEntry = [";
    for (std::size_t i = 0; i < kTextColourEntry.size(); ++i)
        out += (i ? ", " : "") + std::to_string(kTextColourEntry[i]);
    out += "];\n";
    add("  const kScanlineShade = %d;  // black over the CRT lines' gaps, in 256ths\n",
        kScanlineShade);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: player_data OUT.js\n");
        return 2;
    }
    const std::string text = constants();
    std::FILE* file = std::fopen(argv[1], "w");
    bool written = file && std::fwrite(text.data(), 1, text.size(), file) == text.size();
    written = file && std::fclose(file) == 0 && written;
    if (!written) {
        std::fprintf(stderr, "player_data: cannot write %s: %s\n", argv[1], std::strerror(errno));
        return 1;
    }
    return 0;
}
