// libpng reports errors by longjmp; these keep the message for the
// exception that the writer throws once it is back, and a failed write's
// errno, so that the message can give the real reason.
#pragma once

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vga {

struct PngError {
    char message[200] = "";
    std::FILE* out = nullptr;
    int write_error = 0;
};

inline void png_fail(png_structp png, png_const_charp message) {
    auto* error = static_cast<PngError*>(png_get_error_ptr(png));
    std::snprintf(error->message, sizeof error->message, "%s", message);
    png_longjmp(png, 1);
}

inline void png_warn(png_structp, png_const_charp) {}

inline void png_put(png_structp png, png_bytep bytes, png_size_t size) {
    auto* error = static_cast<PngError*>(png_get_io_ptr(png));
    if (std::fwrite(bytes, 1, size, error->out) == size) return;
    error->write_error = errno;
    png_error(png, std::strerror(errno));
}

inline void png_flush(png_structp) {}

// Sends libpng's output to `out` through png_put.
inline void png_write_to(png_structp png, PngError* error, std::FILE* out) {
    error->out = out;
    png_set_write_fn(png, error, png_put, png_flush);
}

}  // namespace vga
