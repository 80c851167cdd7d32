#include "gif_sink.h"

#include <fcntl.h>
#include <gif_lib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>

namespace vga {
namespace {

// Retraces run at 70.086 Hz; a slot is 2 cs, i.e. 50 slots a second.
constexpr std::uint64_t kRetraceMilliHertz = 70086;
constexpr std::uint64_t kSlotsPerSecond = 50;
constexpr int kCentisecondsPerSlot = 2;
constexpr unsigned kMaxSlotsPerImage = 65535 / kCentisecondsPerSlot;

bool same_picture(const IndexedImage& a, const IndexedImage& b) {
    return a.index == b.index && a.rgb == b.rgb;
}

}  // namespace

std::uint64_t gif_slot(std::uint64_t index) {
    return index * kSlotsPerSecond * 1000 / kRetraceMilliHertz;
}

GifSink::GifSink(const std::filesystem::path& target) : target_(target) {
    // Opened here rather than by giflib, which would make the file private
    // (0600) where a recording is usually meant to be shared.
    const int fd = open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        throw std::runtime_error("cannot write " + target.string() + ": " + std::strerror(errno));
    int error = 0;
    gif_.reset(EGifOpenFileHandle(fd, &error));
    if (!gif_) {
        close(fd);
        fail(error);
    }
    EGifSetGifVersion(gif_.get(), true);
    if (EGifPutScreenDesc(gif_.get(), kWidth, kHeight, 8, 0, nullptr) == GIF_ERROR)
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

void GifSink::GifCloser::operator()(GifFileType* gif) const {
    int error = 0;
    EGifCloseFile(gif, &error);
}

void GifSink::add(const Frame& frame) {
    const std::uint64_t index = frames_++;
    if (index > 0 && gif_slot(index) == gif_slot(index - 1)) {  // slot already shown
        dropped_last_ = frame;
        return;
    }
    dropped_last_.reset();
    keep(frame);
}

void GifSink::keep(const Frame& frame) {
    IndexedImage image = render(frame);
    if (pending_ && same_picture(*pending_, image) && pending_slots_ < kMaxSlotsPerImage) {
        ++pending_slots_;
        return;
    }
    if (pending_) write_pending();
    pending_ = std::move(image);
    pending_slots_ = 1;
}

void GifSink::finish() {
    // The picture the run ended on is shown even when its slot was taken.
    if (dropped_last_) keep(*dropped_last_);
    if (pending_) write_pending();
    int error = 0;
    if (EGifCloseFile(gif_.release(), &error) == GIF_ERROR) fail(error);
}

void GifSink::write_pending() {
    const IndexedImage& image = *pending_;
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.DelayTime = static_cast<int>(pending_slots_) * kCentisecondsPerSlot;
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);

    std::array<GifColorType, 256> colours;
    for (int i = 0; i < 256; ++i)
        colours[i] = {image.rgb[3 * i], image.rgb[3 * i + 1], image.rgb[3 * i + 2]};
    ColorMapObject* map = GifMakeMapObject(256, colours.data());
    if (!map) throw std::runtime_error(target_.string() + ": out of memory for a colour table");
    const bool ok =
        EGifPutExtension(gif_.get(), GRAPHICS_EXT_FUNC_CODE, 4, extension) != GIF_ERROR &&
        EGifPutImageDesc(gif_.get(), 0, 0, kWidth, kHeight, false, map) != GIF_ERROR;
    GifFreeMapObject(map);
    if (!ok) fail(gif_->Error);
    // giflib wants writable rows although it only reads them.
    std::array<GifPixelType, kWidth> row;
    for (int y = 0; y < kHeight; ++y) {
        std::copy_n(image.index.begin() + y * kWidth, kWidth, row.begin());
        if (EGifPutLine(gif_.get(), row.data(), kWidth) == GIF_ERROR) fail(gif_->Error);
    }
    pending_.reset();
}

void GifSink::fail(int error) const {
    throw std::runtime_error("cannot write " + target_.string() + ": " + GifErrorString(error));
}

}  // namespace vga
