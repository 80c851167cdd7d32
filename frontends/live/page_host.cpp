// The page's side of the card, one module for the page's whole life: it keeps
// the card between programs, takes each frame a program publishes, keeps
// the digest lines a .txt recording of the runs would hold, and draws
// frames as the screen shows them for the canvas.
#include <emscripten.h>

#include <optional>
#include <string>
#include <vector>

#include "adapter_file.h"
#include "frame.h"
#include "frame_digest.h"
#include "frame_stream.h"
#include "memory_adapter.h"
#include "screen_picture.h"
#include "shared_state.h"

namespace {

struct Host {
    vga::AdapterFile card = vga::AdapterFile::open(vga::default_adapter_path());
    vga::Frame incoming;
    vga::Frame shown = vga::snapshot(card.state());  // the last frame taken
    std::string digests;
    vga::ScreenPicture picture;
    std::vector<std::uint8_t> rgba;
};

Host& host() {
    static Host h;
    return h;
}

// `frame` as the screen shows it, as RGBA for a canvas.
void draw(Host& h, const vga::Frame& frame) {
    h.picture = vga::screen_picture(frame);
    h.rgba.resize(h.picture.xrgb.size() * 4);
    for (std::size_t i = 0; i < h.picture.xrgb.size(); ++i) {
        const std::uint32_t c = h.picture.xrgb[i];
        h.rgba[4 * i] = static_cast<std::uint8_t>(c >> 16);
        h.rgba[4 * i + 1] = static_cast<std::uint8_t>(c >> 8);
        h.rgba[4 * i + 2] = static_cast<std::uint8_t>(c);
        h.rgba[4 * i + 3] = 255;
    }
}

}  // namespace

extern "C" {

// The card as the page keeps it between programs.
EMSCRIPTEN_KEEPALIVE void* vga_card() { return &host().card.state(); }
EMSCRIPTEN_KEEPALIVE unsigned vga_card_bytes() { return static_cast<unsigned>(vga::state_bytes()); }

// Where the page puts each frame a program publishes before vga_take_frame.
EMSCRIPTEN_KEEPALIVE void* vga_frame_slot() { return &host().incoming; }
EMSCRIPTEN_KEEPALIVE unsigned vga_frame_bytes() { return sizeof(vga::Frame); }

// Notes the digest line of the frame in vga_frame_slot() and draws it.
EMSCRIPTEN_KEEPALIVE void vga_take_frame() {
    Host& h = host();
    h.digests += vga::frame_digest_line(h.incoming) + '\n';
    h.shown = h.incoming;
    draw(h, h.incoming);
}

// Draws the display as it stands now (on opening the page, after a reset).
EMSCRIPTEN_KEEPALIVE void vga_draw_display() {
    Host& h = host();
    draw(h, vga::snapshot(h.card.state()));
}

// The last drawing: RGBA, width by height, rows top first.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* vga_picture() { return host().rgba.data(); }
EMSCRIPTEN_KEEPALIVE int vga_picture_width() { return host().picture.width; }
EMSCRIPTEN_KEEPALIVE int vga_picture_height() { return host().picture.height; }

// The lines so far, ending as a recording does: with the display as the
// last program left it, when that differs from its last frame.
EMSCRIPTEN_KEEPALIVE const char* vga_digests() {
    Host& h = host();
    static std::string lines;
    lines = h.digests;
    if (const vga::Frame now = vga::snapshot(h.card.state()); !(now == h.shown))
        lines += vga::frame_digest_line(now) + '\n';
    return lines.c_str();
}

// Sets the card's clock by name ("virtual", "paced", "live"); 0 for another.
EMSCRIPTEN_KEEPALIVE int vga_set_clock(const char* name) {
    const std::optional<vga::Clock> clock = vga::parse_clock(name);
    if (clock) host().card.state().clock = static_cast<std::uint8_t>(*clock);
    return clock.has_value();
}

// A fresh card (its clock kept) and no runs yet.
EMSCRIPTEN_KEEPALIVE void vga_reset() {
    Host& h = host();
    h.card = vga::AdapterFile::reset(vga::default_adapter_path());
    h.digests.clear();
    h.shown = vga::snapshot(h.card.state());
}
}
