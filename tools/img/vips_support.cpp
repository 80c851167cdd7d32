#include "tools/img/vips_support.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>

#include "lib/convert/decode_error.h"

namespace vgaimg {

namespace {

constexpr const char* kJpegMemory = "24M";

// libvips reports a decoder's own words as warnings; they are kept for the error message
// rather than printed.
std::mutex warnings_mutex;
std::string warnings;

void keep_warning(const gchar*, GLogLevelFlags, const gchar* message, gpointer) {
    std::lock_guard lock(warnings_mutex);
    const std::string text = message ? message : "";
    // A decoder's complaint comes again from each pass over the file: said once.
    if (text.rfind("error in tile", 0) == 0 || warnings.size() > 400 ||
        warnings.find(text) != std::string::npos) {
        return;
    }
    warnings += (warnings.empty() ? "" : "; ") + text;
}

std::string take_warnings() {
    std::lock_guard lock(warnings_mutex);
    return std::exchange(warnings, {});
}

}  // namespace

void start_vips() {
    static std::once_flag once;
    std::call_once(once, [] {
        // libvips loads optional loader modules from below VIPSHOME at start; a folder nobody
        // can create keeps them (and any module planted where VIPSHOME pointed) out.
        ::setenv("VIPSHOME", "/proc/vga-img-loads-no-modules", 1);
        // libjpeg holds a progressive JPEG's coefficients whole; past this it refuses the file
        // instead of growing.
        ::setenv("JPEGMEM", kJpegMemory, 1);
        if (VIPS_INIT("vga-img") != 0) throw std::runtime_error("cannot start libvips");
        g_log_set_handler("VIPS", GLogLevelFlags(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE),
                          keep_warning, nullptr);
        vips_block_untrusted_set(TRUE);
        vips_operation_block_set("VipsForeignLoad", TRUE);
        for (const char* loader : {"VipsForeignLoadPngSource", "VipsForeignLoadJpegSource"}) {
            vips_operation_block_set(loader, FALSE);
        }
        vips_concurrency_set(1);
        vips_cache_set_max(0);
    });
    take_warnings();
    vips_error_clear();
}

void throw_vips_error(const std::filesystem::path& file) {
    std::string text = take_warnings();
    const std::string error = vips_error_buffer();
    vips_error_clear();
    if (text.empty()) text = error;
    std::string lower = text + error;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    if (lower.find("backing store") != std::string::npos) {
        throw FileError(file, std::string("progressive JPEG too large to decode within ") +
                                  kJpegMemory + "B of memory");
    }
    for (const char* sign :
         {"premature end", "end of file", "truncated", "unexpected end", "eof"}) {
        if (lower.find(sign) != std::string::npos) throw FileError(file, kTruncated);
    }
    // libvips names its loader first ("VipsJpeg: ..."); the reason is what follows.
    if (const std::size_t colon = text.find(": ");
        colon != std::string::npos &&
        text.compare(0, 4, "Vips") * text.compare(0, 4, "vips") == 0) {
        text.erase(0, colon + 2);
    }
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    std::replace(text.begin(), text.end(), '\n', ';');
    throw corrupt_image(file, text.empty() ? "the decoder gave no reason" : text);
}

}  // namespace vgaimg
