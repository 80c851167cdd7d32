#include "png_writer.h"

#include <setjmp.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace vga {
namespace {

// What libpng's callbacks keep for the exception.
struct PngError {
    char message[200] = "";
    std::FILE* out = nullptr;
    int write_error = 0;
};

void png_fail(png_structp png, png_const_charp message) {
    auto* error = static_cast<PngError*>(png_get_error_ptr(png));
    std::snprintf(error->message, sizeof error->message, "%s", message);
    png_longjmp(png, 1);
}

void png_warn(png_structp, png_const_charp) {}

void png_put(png_structp png, png_bytep bytes, png_size_t size) {
    auto* error = static_cast<PngError*>(png_get_io_ptr(png));
    if (std::fwrite(bytes, 1, size, error->out) == size) return;
    error->write_error = errno;
    png_error(png, std::strerror(errno));
}

void png_flush(png_structp) {}

// Plain C-style so that libpng's longjmp skips no destructors.
bool encode(std::FILE* out, int zlib_level, PngError* error,
            void (*describe)(png_structp, png_infop, const void*), const void* image) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, error, png_fail, png_warn);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        std::snprintf(error->message, sizeof error->message, "out of memory");
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    error->out = out;
    png_set_write_fn(png, error, png_put, png_flush);
    png_set_compression_level(png, zlib_level);
    describe(png, info, image);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

void write_png_file(const std::filesystem::path& path, int zlib_level, OutputFile::Sync sync,
                    void (*describe)(png_structp, png_infop, const void* image),
                    const void* image) {
    OutputFile file(path, sync);
    PngError error;
    if (!encode(file.stream(), zlib_level, &error, describe, image)) {
        if (error.write_error) throw FileError(path, "cannot write", error.write_error);
        throw FileError(path, std::string("cannot write: ") + error.message);
    }
    file.commit();
}

}  // namespace vga
