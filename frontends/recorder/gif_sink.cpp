#include "frontends/recorder/gif_sink.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace vga {
namespace {

int append_bytes(GifFileType* gif, const unsigned char* bytes, int size) {
    auto* out = static_cast<std::vector<unsigned char>*>(gif->UserData);
    out->insert(out->end(), bytes, bytes + size);
    return size;
}

// One image of the animation as the file holds it (its delay, then the
// image with its own colour table and LZW-compressed pixels), made by a
// giflib handle of its own in memory: what it writes after the screen
// descriptor and before the trailer.  Runs on a pool thread.  The pixels
// are compressed unless `same` (an earlier image with the same indices)
// brings them: they depend on nothing else.
// With a scale, the image is 320*scale x 240*scale: each pixel `scale` dots
// across and its rows repeated down to the 4:3 shape.
GifImage image_bytes(const IndexedImage& image, unsigned slots, int scale,
                     const std::filesystem::path& target, const GifImage* same) {
    const auto [width, height] = gif_size(scale);
    std::vector<unsigned char> bytes;
    int error = 0;
    GifFileType* gif = EGifOpen(&bytes, append_bytes, &error);
    if (!gif) throw FileError(target, std::string("cannot write: ") + GifErrorString(error));
    EGifSetGifVersion(gif, true);
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.DelayTime = static_cast<int>(slots) * kGifCentisecondsPerSlot;
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    std::array<GifColorType, 256> colours;
    for (int i = 0; i < 256; ++i)
        colours[i] = {image.rgb[3 * i], image.rgb[3 * i + 1], image.rgb[3 * i + 2]};
    ColorMapObject* map = GifMakeMapObject(256, colours.data());
    bool ok = map && EGifPutScreenDesc(gif, width, height, 8, 0, nullptr) != GIF_ERROR;
    const std::size_t start = bytes.size();
    ok = ok && EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension) != GIF_ERROR &&
         EGifPutImageDesc(gif, 0, 0, width, height, false, map) != GIF_ERROR;
    GifFreeMapObject(map);
    const std::size_t pixels_at = bytes.size();
    // giflib wants writable rows although it only reads them.
    std::vector<GifPixelType> row(static_cast<std::size_t>(width));
    for (int y = 0; ok && !same && y < height; ++y) {
        gif_row(image, scale, y, row.data());
        ok = EGifPutLine(gif, row.data(), width) != GIF_ERROR;
    }
    const int failure = ok ? 0 : gif->Error;
    const std::size_t end = bytes.size();
    EGifCloseFile(gif, &error);  // its trailer is not part of the image
    if (!ok) {
        throw FileError(target,
                        std::string("cannot write: ") +
                            (map ? GifErrorString(failure) : "out of memory for a colour table"));
    }
    const auto at = [&bytes](std::size_t offset) {
        return bytes.begin() + static_cast<std::ptrdiff_t>(offset);
    };
    GifImage result{{at(start), at(end)}, pixels_at - start};
    if (same) {
        result.bytes.insert(result.bytes.end(),
                            same->bytes.begin() + static_cast<std::ptrdiff_t>(same->pixels_at),
                            same->bytes.end());
    }
    return result;
}

}  // namespace

GifSink::GifSink(const std::filesystem::path& target, int scale)
    : target_(target),
      scale_(scale),
      width_(gif_size(scale).width),
      height_(gif_size(scale).height),
      out_(target) {
    // giflib writes through us into the output file, so that a failed write
    // keeps its errno for the message.
    int error = 0;
    gif_.reset(EGifOpen(this, write_bytes, &error));
    if (!gif_) fail(error);
    EGifSetGifVersion(gif_.get(), true);
    if (EGifPutScreenDesc(gif_.get(), width_, height_, 8, 0, nullptr) == GIF_ERROR)
        fail(gif_->Error);
    // Loop forever, as shared animations are expected to.
    static constexpr char kLoopApp[] = "NETSCAPE2.0";
    const GifByteType loop[3] = {1, 0, 0};
    if (EGifPutExtensionLeader(gif_.get(), APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
        EGifPutExtensionBlock(gif_.get(), 11, kLoopApp) == GIF_ERROR ||
        EGifPutExtensionBlock(gif_.get(), sizeof loop, loop) == GIF_ERROR ||
        EGifPutExtensionTrailer(gif_.get()) == GIF_ERROR)
        fail(gif_->Error);
}

// Unfinished: the compression still queued is dropped and the running one
// waited for, giflib's closing bytes are not written, and the output file
// goes uncommitted, which removes it.
GifSink::~GifSink() {
    pool_.abandon();
    discarding_ = true;
    gif_.reset();
}

int GifSink::write_bytes(GifFileType* gif, const unsigned char* bytes, int size) {
    auto* sink = static_cast<GifSink*>(gif->UserData);
    if (sink->discarding_) return size;
    std::FILE* stream = sink->out_.stream();
    const std::size_t wrote = std::fwrite(bytes, 1, static_cast<std::size_t>(size), stream);
    if (wrote != static_cast<std::size_t>(size) && !sink->write_error_) sink->write_error_ = errno;
    return static_cast<int>(wrote);
}

void GifSink::GifCloser::operator()(GifFileType* gif) const {
    int error = 0;
    EGifCloseFile(gif, &error);
}

void GifSink::add(const Frame& frame) { timeline_.add(frame); }

void GifSink::finish() {
    timeline_.finish();
    images_.drain([this](const GifImage& done) { write_image(done.bytes); });
    int error = 0;
    if (EGifCloseFile(gif_.release(), &error) == GIF_ERROR) fail(error);
    out_.commit();
}

// The image goes to a pool thread; its bytes reach the file in order.  An
// image with the same indices as the one before it (a fade) waits for that
// one's compressed pixels instead of compressing them again; that one's job
// started first (the pool takes jobs in order), so the wait always ends.
void GifSink::write(IndexedImage picture, unsigned slots) {
    auto image = std::make_shared<const IndexedImage>(std::move(picture));
    ++images_written_;
    auto take = [this](const GifImage& done) { write_image(done.bytes); };
    if (sent_ && sent_->index == image->index) {
        images_.push(
            [image, slots, scale = scale_, target = target_, earlier = sent_bytes_] {
                return image_bytes(*image, slots, scale, target, &earlier.get());
            },
            take);
    } else {
        auto compressed = std::make_shared<std::promise<GifImage>>();
        sent_bytes_ = compressed->get_future().share();
        images_.push(
            [image, slots, scale = scale_, target = target_, compressed] {
                return share_result(*compressed, [&] {
                    return image_bytes(*image, slots, scale, target, nullptr);
                });
            },
            take);
    }
    sent_ = std::move(image);
}

void GifSink::write_image(const std::vector<unsigned char>& bytes) {
    if (write_bytes(gif_.get(), bytes.data(), static_cast<int>(bytes.size())) !=
        static_cast<int>(bytes.size()))
        fail(E_GIF_ERR_WRITE_FAILED);
}

void GifSink::fail(int error) const {
    if (write_error_) throw FileError(target_, "cannot write", write_error_);
    throw FileError(target_, std::string("cannot write: ") + GifErrorString(error));
}

}  // namespace vga
