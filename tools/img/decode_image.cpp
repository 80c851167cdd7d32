#include "decode_image.h"

#include <stb_image.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "file_error.h"

namespace vgaimg {

namespace {

// Feeds the decoder from a file and notes whether it asked for bytes past the end. Some decoders
// (BMP, GIF) go on with zeros when the data runs out; a well-formed file never needs more bytes
// than it has, so such a request means the file is truncated.
class FileSource {
  public:
    explicit FileSource(std::FILE* file) : file_(file) {
        callbacks_.read = &FileSource::read;
        callbacks_.skip = &FileSource::skip;
        callbacks_.eof = &FileSource::eof;
    }

    const stbi_io_callbacks* callbacks() const { return &callbacks_; }
    bool ranPastEnd() const { return ranPastEnd_; }
    bool failed() const { return std::ferror(file_) != 0; }
    bool reachedEnd() const { return std::feof(file_) != 0; }

    void restart() {
        std::rewind(file_);
        ranPastEnd_ = false;
    }

  private:
    static int read(void* self, char* data, int size) {
        auto* source = static_cast<FileSource*>(self);
        const std::size_t got = std::fread(data, 1, std::size_t(size), source->file_);
        if (got == 0 && size > 0) source->ranPastEnd_ = true;
        return int(got);
    }
    static void skip(void* self, int n) {
        std::fseek(static_cast<FileSource*>(self)->file_, n, SEEK_CUR);
    }
    static int eof(void* self) {
        std::FILE* f = static_cast<FileSource*>(self)->file_;
        return std::feof(f) || std::ferror(f);
    }

    std::FILE* file_;
    stbi_io_callbacks callbacks_{};
    bool ranPastEnd_ = false;
};

[[noreturn]] void refuse(const std::filesystem::path& file, const FileSource& source) {
    const char* reason = stbi_failure_reason();
    if (source.failed()) throw FileError(file, "read error");
    if (reason && std::strcmp(reason, "unknown image type") == 0) {
        throw FileError(file, "not a PNG, JPEG, GIF or BMP image");
    }
    if (source.ranPastEnd() || source.reachedEnd()) {
        throw FileError(file, "truncated: the file ends inside the image");
    }
    throw FileError(file, std::string("damaged image data (") + (reason ? reason : "?") + ")");
}

}  // namespace

RgbaImage decodeImage(const std::filesystem::path& file, std::uint64_t maxPixels) {
    std::error_code ec;
    if (std::filesystem::is_directory(file, ec)) throw FileError(file, "is a folder, not an image");
    std::unique_ptr<FILE, int (*)(FILE*)> in(std::fopen(file.c_str(), "rb"), std::fclose);
    if (!in) throw FileError(file, std::strerror(errno));
    if (std::fgetc(in.get()) == EOF) throw FileError(file, "the file is empty");

    FileSource source(in.get());
    source.restart();
    int width = 0, height = 0, channels = 0;
    if (!stbi_info_from_callbacks(source.callbacks(), &source, &width, &height, &channels)) {
        refuse(file, source);
    }
    const std::uint64_t pixels = std::uint64_t(width) * std::uint64_t(height);
    if (pixels > maxPixels) {
        throw FileError(file, "image too large: " + std::to_string(width) + "x" +
                                  std::to_string(height) + " is more than the limit of " +
                                  std::to_string(maxPixels) + " pixels");
    }

    source.restart();
    std::unique_ptr<stbi_uc, void (*)(void*)> data(
        stbi_load_from_callbacks(source.callbacks(), &source, &width, &height, &channels, 4),
        stbi_image_free);
    if (!data || source.ranPastEnd() || source.failed()) refuse(file, source);

    RgbaImage image(width, height);
    std::memcpy(image.pixels.data(), data.get(), image.pixels.size());
    return image;
}

}  // namespace vgaimg
