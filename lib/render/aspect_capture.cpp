#include "lib/render/aspect_capture.h"

#include <stdexcept>
#include <string>

#include "lib/png/png_file.h"
#include "lib/png/rgb_png_file.h"
#include "lib/render/display_layout.h"
#include "lib/render/indexed_screen.h"
#include "lib/render/sharp_scaler.h"

namespace vga {

ScreenPicture aspect_picture(const Frame& frame, int scale) {
    if (scale < 1 || scale > kMaxCaptureScale)
        throw std::invalid_argument("scale " + std::to_string(scale) + " is not in 1.." +
                                    std::to_string(kMaxCaptureScale));
    const ScreenPicture screen = screen_picture(frame);
    ScreenPicture out;
    out.width = 320 * scale;
    out.height = 240 * scale;
    out.xrgb.resize(static_cast<std::size_t>(out.width) * out.height);
    SharpScaler scaler(fit(out.width, out.height, screen.width, screen.height, Aspect::FourThree),
                       screen.width, screen.height);
    scaler.scale(screen.xrgb.data(), out.xrgb.data(), out.width);
    return out;
}

void write_capture(const std::filesystem::path& path, const Frame& frame, int scale, int zlib_level,
                   OutputFile::Sync sync) {
    if (scale == 0) return write_png(path, render(frame), zlib_level, sync);
    const ScreenPicture picture = aspect_picture(frame, scale);
    write_rgb_png(path, picture.width, picture.height, picture.xrgb.data(), zlib_level, sync);
}

}  // namespace vga
