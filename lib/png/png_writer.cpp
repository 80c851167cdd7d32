#include "lib/png/png_writer.h"

#include <setjmp.h>

#include <cstdio>
#include <string>

#include "lib/png/png_file.h"

namespace vga {
namespace {

// What libpng's callbacks keep: the bytes so far, and the reason of a failure.
struct PngOutput {
    std::vector<unsigned char>* bytes = nullptr;
    char message[200] = "";
};

void png_fail(png_structp png, png_const_charp message) {
    auto* out = static_cast<PngOutput*>(png_get_error_ptr(png));
    std::snprintf(out->message, sizeof out->message, "%s", message);
    png_longjmp(png, 1);
}

void png_warn(png_structp, png_const_charp) {}

// A vector's growth may throw, which must not unwind through libpng.
void png_put(png_structp png, png_bytep bytes, png_size_t size) {
    auto* out = static_cast<PngOutput*>(png_get_io_ptr(png));
    try {
        out->bytes->insert(out->bytes->end(), bytes, bytes + size);
    } catch (...) {
        png_error(png, "out of memory");
    }
}

void png_flush(png_structp) {}

// Plain C-style so that libpng's longjmp skips no destructors.
bool encode(PngOutput* out, int zlib_level, void (*describe)(png_structp, png_infop, const void*),
            const void* image) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, out, png_fail, png_warn);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        std::snprintf(out->message, sizeof out->message, "out of memory");
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, out, png_put, png_flush);
    png_set_compression_level(png, zlib_level);
    describe(png, info, image);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

std::vector<unsigned char> png_bytes(const std::filesystem::path& path, int zlib_level,
                                     void (*describe)(png_structp, png_infop, const void* image),
                                     const void* image) {
    std::vector<unsigned char> bytes;
    bytes.reserve(64 * 1024);
    PngOutput out;
    out.bytes = &bytes;
    if (!encode(&out, zlib_level, describe, image))
        throw FileError(path, std::string("cannot write: ") + out.message);
    return bytes;
}

void write_png_bytes(const std::filesystem::path& path, const std::vector<unsigned char>& bytes,
                     OutputFile::Sync sync) {
    OutputFile file(path, sync);
    file.write(bytes.data(), bytes.size());
    file.commit();
}

}  // namespace vga
