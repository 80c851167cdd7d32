// vga-img: converts ordinary images to 320x200 256-colour picture files and back.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "adapter/adapter_file.h"
#include "adapter/shared_state.h"
#include "lib/convert/file_error.h"
#include "lib/convert/fit_screen.h"
#include "lib/convert/palette_order.h"
#include "lib/convert/picture_file.h"
#include "lib/convert/quantize.h"
#include "lib/files/output_file.h"
#include "lib/process/signal_scope.h"
#include "tools/img/decode_image.h"
#include "tools/img/png_export.h"
#include "version/version_text.h"

namespace fs = std::filesystem;
using namespace vgaimg;

namespace {

constexpr const char* kDescription =
    "Converts a PNG, JPEG, GIF or BMP image to a 320x200 256-colour picture file (OUT ending in "
    ".img), or a picture file back to a PNG image (IN ending in .img).";

constexpr const char* kExamples = R"(Examples:
  vga-img photo.jpg photo.img                 letterboxed to 4:3, dithered, palette by brightness
  vga-img --fill --dither 0.5 photo.jpg p.img  cropped to fill the screen, lighter dithering
  vga-img photo.img check.png                 what the screen shows, 320x200 paletted PNG
  vga-img --aspect photo.img check.png        the same at 640x480, as a 4:3 screen shows it

Images over 67108864 pixels (8192x8192), or with a side over 32768, are refused before decoding.
Licence: GPL-3.0-or-later (it links libimagequant).)";

bool is_picture_name(const fs::path& file) { return vga::lower_ending(file) == ".img"; }

// A finite number from 0 to 1: "nan", "inf" and trailing text are refused.
std::string check_dither(std::string& text) {
    char* end = nullptr;
    const double level = std::strtod(text.c_str(), &end);
    // strtod stops at the first character it cannot use, so 0.5x leaves end at the x. Empty text
    // needs its own test, as end then already points at the terminator. NaN compares false with
    // both bounds and would pass without isfinite.
    if (text.empty() || *end != '\0' || !std::isfinite(level) || level < 0 || level > 1) {
        return "takes a number from 0 to 1, not '" + text + "'";
    }
    // CLI11 takes an empty return as accepted and other text as the reason for refusal.
    return {};
}

// What the conversion needs from the command line. CLI11 writes dither directly while parsing;
// main fills in the rest afterwards.
struct Settings {
    fs::path in, out;
    FitMode fit = FitMode::Fit;
    float dither = 1.0f;
    bool by_brightness = true;
    PngShape shape = PngShape::Screen;
};

// The output is opened last, so a failure while decoding or quantising leaves OUT as it was.
// Reordering has to come between quantising and writing, because it changes palette and pixels
// together.
void to_picture(const Settings& s) {
    Picture picture = quantize(decode_to_screen(ByteSource::open_file(s.in), s.fit), s.dither);
    if (s.by_brightness) order_by_brightness(picture);
    write_picture_file(s.out, picture);
}

// The picture is read in full as an argument, before write_png starts on the output, so an
// unreadable IN throws with OUT untouched.
void to_png(const Settings& s) { write_png(s.out, read_picture_file(s.in), s.shape); }

// True when `out` (through any link) is a regular file that begins as an
// adapter's.  Opened without waiting, so that a FIFO is never read from.
bool holds_an_adapter(const fs::path& out) {
    const int fd = ::open(out.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // A file that cannot be opened counts as no adapter; for an OUT that does not exist yet this
    // is the normal path.
    if (fd < 0) return false;
    struct stat st {};
    char magic[sizeof vga::kAdapterMagic];
    // The tests stop at the first failure: the file type is known before anything is read, and
    // memcmp sees the buffer only after a full read. A file shorter than the signature, or a read
    // error, gives false.
    const bool adapter = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                         ::read(fd, magic, sizeof magic) == sizeof magic &&
                         std::memcmp(magic, vga::kAdapterMagic, sizeof magic) == 0;
    ::close(fd);
    return adapter;
}

// An adapter's file is never written over, as vga shot and the recorders
// refuse theirs: the one in use ($VGA_ADAPTER, else the per-user one) by
// name, any other by its signature; empty when `out` is none.
std::string adapter_in_the_way(const fs::path& out) {
    try {
        const vga::AdapterFile adapter =
            vga::AdapterFile::open_existing(vga::default_adapter_path());
        if (adapter.is_named_by(out)) {
            return out.string() + " is the adapter file " + adapter.path().string() +
                   "; write the picture elsewhere";
        }
    } catch (const vga::AdapterError&) {
        // No adapter there (or no usable one): only the signature can tell.
    }
    if (holds_an_adapter(out))
        return out.string() + " is an adapter file; write the picture elsewhere";
    return {};
}

// The examples as `name` is run.
std::string examples(const std::string& name) {
    std::string text = kExamples;
    for (std::size_t at = 0; (at = text.find("vga-img ", at)) != std::string::npos;
         at += name.size())
        text.replace(at, 7, name);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    // Started by `vga img`, it speaks as that.
    const std::string name =
        argc > 0 && std::string_view(argv[0]) == "vga img" ? "vga img" : "vga-img";
    const auto fail = [&name](const std::string& message) {
        std::fprintf(stderr, "%s: %s\n", name.c_str(), message.c_str());
        return 1;
    };
    // A command line that cannot work: status 2, as for every misuse.
    const auto misuse = [&name](const std::string& message) {
        std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", name.c_str(),
                     message.c_str(), name.c_str());
        return 2;
    };
    CLI::App app{kDescription, name};
    app.footer(examples(name));
    app.set_version_flag("--version", vga::version_text("vga-img"));
    Settings s;
    std::string in, out, order = "brightness";
    app.add_option("IN", in, "Image to read (PNG, JPEG, GIF, BMP), or a .img picture file")
        ->required();
    app.add_option("OUT", out,
                   "Picture file (.img) or PNG image (.png) to write; - for standard output")
        ->required();

    bool fit_flag = false, fill_flag = false, stretch_flag = false, aspect_flag = false;
    auto* fit = app.add_flag("--fit", fit_flag, "Letterbox: the whole image, black bars (default)");
    auto* fill = app.add_flag("--fill", fill_flag, "Crop the image to fill the whole 4:3 screen")
                     ->excludes(fit);
    auto* stretch = app.add_flag("--stretch", stretch_flag,
                                 "Stretch the whole image over the screen, distorted")
                        ->excludes(fit)
                        ->excludes(fill);
    auto* dither = app.add_option("--dither", s.dither, "Dithering level, 0 (none) to 1 (full)")
                       ->check(CLI::Validator(check_dither, "0..1"))
                       ->capture_default_str();
    auto* order_option =
        app.add_option("--order", order,
                       "Palette order: brightness (darkest first) or none (the quantiser's)")
            ->check(CLI::IsMember({"brightness", "none"}))
            ->capture_default_str();
    auto* aspect =
        app.add_flag("--aspect", aspect_flag, "Writing a PNG: 640x480, as the 4:3 screen shows it");

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == 0) return app.exit(e);  // --help, --version
        return misuse(e.what());
    }

    s.in = in;
    s.out = out;
    s.fit = fill_flag ? FitMode::Fill : stretch_flag ? FitMode::Stretch : FitMode::Fit;
    s.by_brightness = order == "brightness";
    s.shape = aspect_flag ? PngShape::Aspect : PngShape::Screen;

    const bool reads_picture = is_picture_name(s.in);
    // The output's kind follows its ending; a stream gets whichever kind IN does not have.
    const std::string ending = vga::lower_ending(s.out);
    // Standard output, a device or a FIFO is written into, whatever its name.
    const bool stream = vga::written_in_place(s.out) && ending != ".img" && ending != ".png";
    if (!stream && ending != ".img" && ending != ".png") {
        return misuse(s.out.string() + ": cannot write " +
                      (ending.empty() ? "a file without an ending" : ending + " files") +
                      "; OUT must end in .img (picture file) or .png");
    }
    const bool writes_picture = stream ? !reads_picture : ending == ".img";
    if (writes_picture == reads_picture) {
        return misuse(writes_picture
                          ? "IN and OUT are both .img files; one must be an ordinary image"
                          : "one of IN and OUT must be a .img picture file");
    }
    for (const CLI::Option* option : {fit, fill, stretch, dither, order_option}) {
        if (!writes_picture && option->count()) {
            return misuse(option->get_name() + " applies only when writing a .img picture file");
        }
    }
    if (writes_picture && aspect->count())
        return misuse("--aspect applies only when writing a PNG");

    if (const std::string why = adapter_in_the_way(s.out); !why.empty()) return fail(why);

    // Past the file size limit the write fails with a reason to report,
    // and the file being written goes with it.
    const vga::SignalScope size_limit({SIGXFSZ}, vga::SignalScope::Action::Ignore);
    try {
        writes_picture ? to_picture(s) : to_png(s);
    } catch (const std::bad_alloc&) {
        return fail(s.in.string() + ": out of memory");
    } catch (const std::exception& e) {
        return fail(e.what());
    }
    return 0;
}
