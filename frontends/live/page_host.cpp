// The page's side of the card, one module for the page's whole life: it keeps
// the card between programs, takes each frame a program publishes, keeps
// the digest lines and the recording of the runs (its change stream, from
// which the GIF and the page are made when saved), keeps what the screen
// shows for the page to draw, makes the 4:3 pictures of the other saves and
// their PNG and APNG files, and converts images.
#include <emscripten.h>

#include <algorithm>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "adapter/adapter_file.h"
#include "adapter/frame.h"
#include "adapter/frame_stream.h"
#include "adapter/key_script.h"
#include "adapter/keyboard.h"
#include "adapter/retrace_rate.h"
#include "adapter/shared_state.h"
#include "frontends/recorder/apng_writer.h"
#include "frontends/recorder/gif_writer.h"
#include "frontends/recorder/recording.h"
#include "frontends/recorder/stream_recording.h"
#include "frontends/web/html_page.h"
#include "lib/convert/byte_source.h"
#include "lib/convert/file_error.h"
#include "lib/convert/fit_screen.h"
#include "lib/convert/image_header.h"
#include "lib/convert/palette_order.h"
#include "lib/convert/picture_file.h"
#include "lib/convert/quantize.h"
#include "lib/digest/deferred_digests.h"
#include "lib/render/aspect_picture.h"
#include "lib/render/text_font.h"
#include "platform/web/memory_adapter.h"

namespace {

struct Host {
    vga::AdapterFile card = vga::AdapterFile::open(vga::default_adapter_path());
    vga::Frame incoming;
    // One digester for the runs, so that a palette or picture a frame keeps
    // from the one before is not hashed again, and that hashes when the
    // lines are read rather than while a program runs.
    vga::DeferredDigests digests;
    vga::Frame drawn;  // what the screen shows now, for the page's canvas
    // The recording of the runs since the page opened or was reset.
    vga::StreamSink stream;
    vga::Recording recording{{&stream}, vga::snapshot(card.state())};
    std::vector<std::vector<std::string>> runs;
    std::vector<std::uint8_t> gif;  // the GIF as saved
    // The frame the page replays the recording (or the screen) into for the
    // other saves, and what it shows at 4:3.
    vga::Frame work;
    vga::ScreenPicture picture;
    // The PNG or APNG being made, the rows the browser is deflating for it
    // and the frame's control data, the APNG's scale, frames so far and the
    // last one's picture.
    std::vector<std::uint8_t> png, rows, control;
    int apng_scale = 0;
    std::uint32_t apng_frames = 0;
    vga::ScreenPicture before;
    std::string page;
    std::string page_problem;  // why the last page could not be made
    vgaimg::RgbaImage image;   // what the browser decoded, for the converter
    std::vector<std::uint8_t> converted;
    std::string error;
};

Host& host() {
    static Host h;
    return h;
}

// How a recording of the runs ends (Recording::ending).
std::optional<vga::Frame> ending(const Host& h) {
    return h.recording.ending(vga::snapshot(h.card.state()));
}

}  // namespace

extern "C" {

// The card as the page keeps it between programs.
EMSCRIPTEN_KEEPALIVE void* vga_card() { return &host().card.state(); }
EMSCRIPTEN_KEEPALIVE unsigned vga_card_bytes() { return static_cast<unsigned>(vga::state_bytes()); }

// Where the page puts each frame a program publishes before vga_take_frame.
EMSCRIPTEN_KEEPALIVE void* vga_frame_slot() { return &host().incoming; }
EMSCRIPTEN_KEEPALIVE unsigned vga_frame_bytes() { return sizeof(vga::Frame); }

// Notes the digest line of the frame in vga_frame_slot() and shows it.
EMSCRIPTEN_KEEPALIVE void vga_take_frame() {
    Host& h = host();
    h.digests.add(h.incoming);
    h.recording.add(h.incoming);
    h.drawn = h.incoming;
}

// Shows the display as it stands now (on opening the page, after a run or
// a reset).
EMSCRIPTEN_KEEPALIVE void vga_show_display() {
    Host& h = host();
    h.drawn = vga::snapshot(h.card.state());
}

// What the screen shows, for the player's drawing: mode, pel mask, the DAC
// (768 bytes), graphics memory (64,000 bytes) and text cells (2,000).
EMSCRIPTEN_KEEPALIVE int vga_shown_mode() { return host().drawn.mode; }
EMSCRIPTEN_KEEPALIVE int vga_shown_pel_mask() { return host().drawn.pel_mask; }
EMSCRIPTEN_KEEPALIVE const std::uint8_t* vga_shown_dac() { return host().drawn.dac.data(); }
EMSCRIPTEN_KEEPALIVE const std::uint8_t* vga_shown_pixels() { return host().drawn.pixels.data(); }
EMSCRIPTEN_KEEPALIVE const std::uint16_t* vga_shown_text() { return host().drawn.text.data(); }

// The text font as the player takes it: 256 glyphs of 16 rows, bit 8 the
// leftmost of 9 dots.
EMSCRIPTEN_KEEPALIVE const std::uint16_t* vga_font() {
    static const std::vector<std::uint16_t> rows = [] {
        std::vector<std::uint16_t> all;
        for (const vga::Glyph& glyph : vga::text_font())
            all.insert(all.end(), glyph.begin(), glyph.end());
        return all;
    }();
    return rows.data();
}

// The lines so far, ending as a recording does (ending()).
EMSCRIPTEN_KEEPALIVE const char* vga_digests() {
    Host& h = host();
    static std::string lines;
    lines = h.digests.lines();
    if (const std::optional<vga::Frame> last = ending(h))
        lines += h.digests.line_after(*last) + '\n';
    return lines.c_str();
}

// Sets the card's clock by name ("virtual", "paced", "live"); 0 for another.
EMSCRIPTEN_KEEPALIVE int vga_set_clock(const char* name) {
    const std::optional<vga::Clock> clock = vga::parse_clock(name);
    if (clock) host().card.state().clock = static_cast<std::uint8_t>(*clock);
    return clock.has_value();
}

// The key script of the run about to start (vga run --keys syntax; "" for
// none): "" when taken, else what is wrong with it.
EMSCRIPTEN_KEEPALIVE const char* vga_set_keys(const char* script) {
    Host& h = host();
    try {
        const std::string_view text = script;
        vga::start_key_script(h.card.state(), text.empty() ? std::vector<vga::ScriptedKey>{}
                                                           : vga::parse_key_script(text));
        h.error.clear();
    } catch (const vga::KeyScriptError& e) {
        h.error = e.what();
    }
    return h.error.c_str();
}

// The make code of the key the page names as scripts do; 0 for none.
EMSCRIPTEN_KEEPALIVE int vga_key_code(const char* name) {
    const vga::KeyName* key = vga::find_key(name);
    return key ? key->scan : 0;
}

// A fresh card (its clock kept) and no runs yet.
EMSCRIPTEN_KEEPALIVE void vga_reset() {
    Host& h = host();
    h.card = vga::AdapterFile::reset(vga::default_adapter_path());
    h.digests = vga::DeferredDigests();
    h.stream = vga::StreamSink();
    h.recording = vga::Recording({&h.stream}, vga::snapshot(h.card.state()));
    h.runs.clear();
}

// The recording: each run's words, the page calls vga_run_word once a word.
EMSCRIPTEN_KEEPALIVE void vga_run_begin() { host().runs.emplace_back(); }
EMSCRIPTEN_KEEPALIVE void vga_run_word(const char* word) { host().runs.back().emplace_back(word); }

// How many frames a recording of the runs so far holds (ending()).
EMSCRIPTEN_KEEPALIVE unsigned vga_recording_frames() {
    const Host& h = host();
    return static_cast<unsigned>(h.stream.frames() + (ending(h) ? 1 : 0));
}

// Why the runs cannot be saved: the recording grew past what one page
// holds (as `vga run --record x.html` stops), or the last page made
// (vga_recording_page) was too large; "" when they can.
EMSCRIPTEN_KEEPALIVE const char* vga_recording_error() {
    const Host& h = host();
    return (h.stream.problem().empty() ? h.page_problem : h.stream.problem()).c_str();
}

// The change stream of the runs so far, ending as a recording does
// (ending()), uncompressed: *size bytes, *frames frames; valid until the
// next frame or save.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* vga_recording_stream(unsigned* size, unsigned* frames) {
    Host& h = host();
    const std::optional<vga::Frame> last = ending(h);
    const std::span<const std::uint8_t> stream = h.stream.with_ending(last);
    *size = static_cast<unsigned>(stream.size());
    *frames = static_cast<unsigned>(h.stream.frames() + (last ? 1 : 0));
    return stream.data();
}

// The retrace rate, which the saves' timing follows.
EMSCRIPTEN_KEEPALIVE unsigned vga_retrace_millihertz() {
    return static_cast<unsigned>(vga::kRetraceMilliHertz);
}

// The frame the saves are made of, which the page fills in: with the mode
// and pel mask given here, the DAC (768 bytes), graphics memory (64,000)
// and text cells (2,000) where these point.
EMSCRIPTEN_KEEPALIVE std::uint8_t* vga_work_dac() { return host().work.dac.data(); }
EMSCRIPTEN_KEEPALIVE std::uint8_t* vga_work_pixels() { return host().work.pixels.data(); }
EMSCRIPTEN_KEEPALIVE std::uint16_t* vga_work_text() { return host().work.text.data(); }
EMSCRIPTEN_KEEPALIVE void vga_work_mode(int mode, int pel_mask) {
    Host& h = host();
    h.work.mode = static_cast<std::uint8_t>(mode);
    h.work.pel_mask = static_cast<std::uint8_t>(pel_mask);
}

// The largest scale of the saves' pictures.
EMSCRIPTEN_KEEPALIVE int vga_largest_scale() { return vga::kMaxCaptureScale; }

// The frame in vga_work_*() at 4:3, 320*scale x 240*scale XRGB dots
// (0x00RRGGBB) as a PNG folder's frames at that scale have them; null for a
// scale out of range.
EMSCRIPTEN_KEEPALIVE const std::uint32_t* vga_work_picture(int scale) {
    Host& h = host();
    try {
        h.picture = vga::aspect_picture(h.work, scale);
    } catch (const std::invalid_argument&) {
        return nullptr;
    }
    return h.picture.xrgb.data();
}

// The PNG and APNG are made with the browser's deflate, which answers
// later: each picture's rows go out to it (*size bytes, valid until the
// next call) and come back deflated.

// The frame in vga_work_*() as the PNG `vga run --record x.png --scale
// SCALE` writes: vga_work_png_rows, then vga_png_from with them deflated.
// Null for a scale out of range.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* vga_work_png_rows(int scale, unsigned* size) {
    Host& h = host();
    if (!vga_work_picture(scale)) return nullptr;
    h.rows = vga::ApngWriter::png_rows(h.picture);
    *size = static_cast<unsigned>(h.rows.size());
    return h.rows.data();
}
// The PNG's *size bytes, valid until the next save.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* vga_png_from(const std::uint8_t* deflated,
                                                      unsigned deflated_size, unsigned* size) {
    Host& h = host();
    h.png = vga::ApngWriter::png_from(h.picture.width, h.picture.height, {deflated, deflated_size});
    h.rows = {};
    *size = static_cast<unsigned>(h.png.size());
    return h.png.data();
}

// The APNG `vga run --record x.apng --scale SCALE` writes, made a frame at
// a time: vga_apng_start, then for each frame in turn in vga_work_*()
// vga_apng_rows and vga_apng_put with them deflated, then vga_apng_end.
// 0 for a scale out of range.
EMSCRIPTEN_KEEPALIVE int vga_apng_start(int scale) {
    Host& h = host();
    if (scale < 1 || scale > vga::kMaxCaptureScale) return 0;
    h.png = vga::ApngWriter::start(320 * scale, 240 * scale);
    h.apng_scale = scale;
    h.apng_frames = 0;
    return 1;
}
EMSCRIPTEN_KEEPALIVE const std::uint8_t* vga_apng_rows(unsigned* size) {
    Host& h = host();
    vga_work_picture(h.apng_scale);
    const std::uint32_t index = h.apng_frames;
    h.rows =
        vga::ApngWriter::frame_rows(index, h.picture, index == 0 ? nullptr : &h.before, h.control);
    std::swap(h.before, h.picture);
    *size = static_cast<unsigned>(h.rows.size());
    return h.rows.data();
}
EMSCRIPTEN_KEEPALIVE void vga_apng_put(const std::uint8_t* deflated, unsigned size) {
    Host& h = host();
    const std::vector<std::uint8_t> chunks =
        vga::ApngWriter::frame_chunks(h.apng_frames++, h.control, {deflated, size});
    h.png.insert(h.png.end(), chunks.begin(), chunks.end());
    h.rows = {};
}
// The APNG's *size bytes, valid until the next save.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* vga_apng_end(unsigned* size) {
    Host& h = host();
    const std::vector<std::uint8_t> end = vga::ApngWriter::end();
    h.png.insert(h.png.end(), end.begin(), end.end());
    const std::vector<std::uint8_t> count = vga::ApngWriter::animation(h.apng_frames);
    std::copy(count.begin(), count.end(), h.png.begin() + vga::ApngWriter::kAnimationAt);
    h.before = {};
    *size = static_cast<unsigned>(h.png.size());
    return h.png.data();
}

// The runs as the GIF `vga run --record x.gif --scale SCALE` writes (0: at
// 320x200), made from the stream, ending as a recording does (ending()):
// *size bytes, none when there was no frame.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* vga_recording_gif(unsigned* size, int scale) {
    Host& h = host();
    vga::GifMemorySink gif(vga::gif_size(std::clamp(scale, 0, vga::kMaxCaptureScale)));
    vga::replay(h.stream.with_ending(ending(h)), gif);
    h.gif = gif.bytes();
    *size = static_cast<unsigned>(h.gif.size());
    return h.gif.data();
}

// The self-contained page `vga run --record x.html` writes, around the
// stream as the browser compressed it; the command is the runs as one
// shell line.  "" when a page cannot hold it (vga_recording_error()).
EMSCRIPTEN_KEEPALIVE const char* vga_recording_page(const char* compressed, unsigned size,
                                                    unsigned frames, const char* recorded_at) {
    Host& h = host();
    h.page.clear();
    h.page_problem = vga::page_size_problem(frames, size, 0, vga::HtmlLimits{});
    if (!h.page_problem.empty()) return "";
    std::string line;
    for (const auto& run : h.runs) line += (line.empty() ? "" : "; ") + vga::web::shell_words(run);
    vga::web::PageInfo info;
    info.frames = frames;
    if (!h.runs.empty()) info.command = {"sh", "-c", line};
    info.recorded_at = recorded_at;
    h.page = vga::web::html_page(info, std::string_view(compressed, size));
    return h.page.c_str();
}

// The converter, as `vga img` does it with the browser as the decoder.
// Checks an image file's format and size from its header, before anything
// decodes it: "" when it may be decoded, else why not (the format, no
// pixels, too many pixels), with the width and height in *width, *height.
EMSCRIPTEN_KEEPALIVE const char* vga_image_check(const std::uint8_t* bytes, unsigned size,
                                                 int* width, int* height) {
    Host& h = host();
    try {
        const vgaimg::ImageHeader header = vgaimg::read_image_header(
            vgaimg::ByteSource::in_memory(bytes, size), vgaimg::kDefaultMaxPixels);
        *width = static_cast<int>(header.width);
        *height = static_cast<int>(header.height);
        h.error.clear();
    } catch (const vgaimg::FileError& e) {
        // The page names the file; the message names it "(memory)".
        const std::string what = e.what();
        const std::size_t colon = what.find(": ");
        h.error = colon == std::string::npos ? what : what.substr(colon + 2);
    }
    return h.error.c_str();
}

// Room for the decoded image: width x height RGBA, straight alpha.
EMSCRIPTEN_KEEPALIVE std::uint8_t* vga_image_pixels(int width, int height) {
    Host& h = host();
    h.image = vgaimg::RgbaImage(width, height);
    return h.image.pixels.data();
}

// The picture file made of the image in vga_image_pixels(): fitted
// ("fit", "fill" or "stretch"), resampled in linear light, quantised to the
// DAC with `dither` from 0 to 1, the palette by brightness when asked.
// kPictureFileSize bytes, or null for an unknown fit.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* vga_convert(const char* fit, float dither,
                                                     int by_brightness) {
    Host& h = host();
    const std::string mode = fit;
    vgaimg::FitMode how;
    if (mode == "fit")
        how = vgaimg::FitMode::Fit;
    else if (mode == "fill")
        how = vgaimg::FitMode::Fill;
    else if (mode == "stretch")
        how = vgaimg::FitMode::Stretch;
    else
        return nullptr;
    vgaimg::Picture picture =
        vgaimg::quantize(vgaimg::fit_to_screen(h.image, how), std::clamp(dither, 0.0f, 1.0f));
    if (by_brightness) vgaimg::order_by_brightness(picture);
    h.image = {};
    h.converted = vgaimg::encode_picture_file(picture);
    return h.converted.data();
}
}
