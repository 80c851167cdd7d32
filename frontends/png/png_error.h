// libpng reports errors by longjmp; these keep the message for the
// exception that the writer throws once it is back.
#pragma once

#include <png.h>

#include <cstdio>

namespace vga {

struct PngError {
    char message[200] = "";
};

inline void png_fail(png_structp png, png_const_charp message) {
    auto* error = static_cast<PngError*>(png_get_error_ptr(png));
    std::snprintf(error->message, sizeof error->message, "%s", message);
    png_longjmp(png, 1);
}

inline void png_warn(png_structp, png_const_charp) {}

}  // namespace vga
