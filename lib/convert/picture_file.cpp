#include "lib/convert/picture_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "lib/convert/file_error.h"
#include "lib/files/output_file.h"

namespace vgaimg {

namespace {

// A short signature for people who look at the file; no program reads it.
constexpr char kSignature[] = "vga-img 320x200 256-colour picture\r\n\x1a";

}  // namespace

std::vector<std::uint8_t> encode_picture_file(const Picture& picture) {
    std::vector<std::uint8_t> bytes(kPictureFileSize, 0);
    std::memcpy(bytes.data(), kSignature, sizeof kSignature - 1);
    std::uint8_t* pal = bytes.data() + kHeaderSize;
    for (const Rgb& c : picture.palette) {
        *pal++ = c.r;
        *pal++ = c.g;
        *pal++ = c.b;
    }
    std::memcpy(pal, picture.pixels.data(), kPixelCount);
    return bytes;
}

void write_picture_file(const std::filesystem::path& file, const Picture& picture) {
    const std::vector<std::uint8_t> bytes = encode_picture_file(picture);
    vga::OutputFile out(file);
    out.write(bytes.data(), bytes.size());
    out.commit();
}

Picture read_picture_file(const std::filesystem::path& file) {
    std::unique_ptr<FILE, int (*)(FILE*)> in(std::fopen(file.c_str(), "rb"), std::fclose);
    if (!in) throw FileError(file, std::strerror(errno));
    std::vector<std::uint8_t> bytes(kPictureFileSize);
    const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), in.get());
    if (std::ferror(in.get())) throw FileError(file, std::strerror(errno));
    if (got < kPictureFileSize) {
        throw FileError(file, "not a picture file: " + std::to_string(got) +
                                  " bytes, a picture file has " + std::to_string(kPictureFileSize));
    }
    Picture picture;
    const std::uint8_t* pal = bytes.data() + kHeaderSize;
    for (Rgb& c : picture.palette) {
        c = {pal[0], pal[1], pal[2]};
        pal += 3;
    }
    std::memcpy(picture.pixels.data(), pal, kPixelCount);
    return picture;
}

}  // namespace vgaimg
