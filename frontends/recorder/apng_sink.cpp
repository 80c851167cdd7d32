#include "frontends/recorder/apng_sink.h"

#include <zlib.h>

#include <algorithm>
#include <future>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>

#include "lib/render/aspect_capture.h"

namespace vga {
namespace {

// Frames in flight: 16 at 640x480, fewer at larger scales, each taking
// some 10 bytes a dot (its picture, filtered rows and compressed data), so
// that about 200 MiB are held at most.
std::size_t frames_in_flight(int scale) {
    const std::size_t frame_bytes = std::size_t{10} * 320 * 240 * scale * scale;
    return std::clamp<std::size_t>((std::size_t{200} << 20) / frame_bytes, 2, 16);
}

// The zlib stream of `bytes` at zlib's default level.
std::vector<unsigned char> zlib_deflate(std::span<const unsigned char> bytes) {
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    std::vector<unsigned char> packed(size);
    if (compress2(packed.data(), &size, bytes.data(), static_cast<uLong>(bytes.size()), 6) != Z_OK)
        throw std::runtime_error("cannot compress a frame: out of memory");
    packed.resize(size);
    return packed;
}

}  // namespace

ApngSink::ApngSink(const std::filesystem::path& target, int scale)
    : target_(target),
      scale_(scale),
      writer_(zlib_deflate),
      out_(target),
      chunks_(pool_, frames_in_flight(scale)) {
    if (!out_.replaces())
        throw std::runtime_error("cannot record " + shown_target(target) +
                                 ": an APNG's frame count is written at its start once it ends, "
                                 "so it needs a regular file");
    const std::vector<unsigned char> bytes = writer_.start(320 * scale, 240 * scale);
    out_.write(bytes.data(), bytes.size());
}

// Unfinished: the frames not yet being compressed are dropped, and those
// being compressed waited for.
ApngSink::~ApngSink() { pool_.abandon(); }

// Each frame is scaled, compared with the picture before and compressed on
// the pool's threads; its chunks are written in order.
// A repeat (`same`) takes the picture before as it is.
void ApngSink::push(const Frame& frame, bool same) {
    const std::uint32_t index = frames_++;
    same = same && index > 0;
    auto scaled = std::make_shared<std::promise<Picture>>();
    std::shared_future<Picture> before = std::exchange(previous_, scaled->get_future().share());
    chunks_.push(
        [index, same, frame = same ? Frame() : frame, before = std::move(before), scaled,
         scale = scale_, writer = writer_] {
            // The frame before's job started first (the pool takes jobs in
            // order), so waiting for its picture here always ends.
            const Picture picture = share_result(*scaled, [&] {
                return same ? before.get()
                            : std::make_shared<const ScreenPicture>(aspect_picture(frame, scale));
            });
            return writer.frame(index, *picture, index == 0 ? nullptr : before.get().get());
        },
        [this](std::vector<unsigned char> bytes) { out_.write(bytes.data(), bytes.size()); });
}

void ApngSink::finish() {
    chunks_.drain(
        [this](std::vector<unsigned char> bytes) { out_.write(bytes.data(), bytes.size()); });
    if (frames_ == 0) throw std::runtime_error("no frame to write to " + shown_target(target_));
    const std::vector<unsigned char> end = writer_.end();
    out_.write(end.data(), end.size());
    // The frame count, now known.
    const std::vector<unsigned char> control = writer_.animation(frames_);
    std::FILE* file = out_.stream();
    if (std::fflush(file) != 0 ||
        std::fseek(file, static_cast<long>(ApngWriter::kAnimationAt), SEEK_SET) != 0)
        throw FileError(target_, "cannot write", errno);
    out_.write(control.data(), control.size());
    out_.commit();
}

}  // namespace vga
