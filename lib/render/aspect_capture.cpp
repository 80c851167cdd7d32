#include "lib/render/aspect_capture.h"

#include "lib/png/png_file.h"
#include "lib/png/rgb_png_file.h"
#include "lib/render/indexed_screen.h"

namespace vga {

void write_capture(const std::filesystem::path& path, const Frame& frame, int scale, int zlib_level,
                   OutputFile::Sync sync) {
    if (scale == 0) return write_png(path, render(frame), zlib_level, sync);
    const ScreenPicture picture = aspect_picture(frame, scale);
    write_rgb_png(path, picture.width, picture.height, picture.xrgb.data(), zlib_level, sync);
}

}  // namespace vga
