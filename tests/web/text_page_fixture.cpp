// Writes a web page of text screens and, beside it, what the monitor shows
// for each frame (720x400 RGB, rows top first), for player_test.py to
// compare the page's canvas with: text_page_fixture DIR
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "adapter/frame.h"
#include "frontends/recorder/html_sink.h"
#include "lib/render/screen_picture.h"
#include "tests/support/test_frames.h"

namespace {

using vga::Frame;

// Every character in every colour pair; a second frame changes colours,
// cells and the pel mask.
std::vector<Frame> frames() {
    const Frame text = vga::testing::text_frame();
    Frame changed = text;
    changed.dac[3 * 7] = 63;
    changed.dac[3 * 56 + 2] = 0;
    for (int cell = 500; cell < 530; ++cell) changed.text[cell] = 0x1FDB;
    changed.pel_mask = 0x3F;
    return {text, changed};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: text_page_fixture DIR\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    const std::vector<Frame> shown = frames();
    vga::HtmlSink sink(dir / "text.html");
    for (std::size_t i = 0; i < shown.size(); ++i) {
        sink.add(shown[i]);
        const vga::ScreenPicture picture = vga::screen_picture(shown[i]);
        std::ofstream out(dir / ("text-" + std::to_string(i) + ".rgb"), std::ios::binary);
        for (std::uint32_t dot : picture.xrgb)
            out << char(dot >> 16) << char((dot >> 8) & 0xFF) << char(dot & 0xFF);
        if (!out) return 1;
    }
    sink.finish();
    return 0;
}
