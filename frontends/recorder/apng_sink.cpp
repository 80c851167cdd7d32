#include "frontends/recorder/apng_sink.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "adapter/retrace_rate.h"
#include "lib/render/aspect_capture.h"

namespace vga {
namespace {

constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Where the animation control chunk begins, after the signature and the
// header chunk (12 + 13 bytes): written again whole once the count is known.
constexpr long kAnimationAt = 8 + 25;

// Frames in flight: 16 at 640x480, fewer at larger scales, each taking
// some 10 bytes a dot (its picture, filtered rows and compressed data), so
// that about 200 MiB are held at most.
std::size_t frames_in_flight(int scale) {
    const std::size_t frame_bytes = std::size_t{10} * 320 * 240 * scale * scale;
    return std::clamp<std::size_t>((std::size_t{200} << 20) / frame_bytes, 2, 16);
}

void put32(std::vector<unsigned char>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<unsigned char>(value >> shift));
}

void put16(std::vector<unsigned char>& out, std::uint16_t value) {
    out.push_back(static_cast<unsigned char>(value >> 8));
    out.push_back(static_cast<unsigned char>(value));
}

// Appends the chunk `type` with `data` and their CRC.
void chunk(std::vector<unsigned char>& out, const char* type,
           const std::vector<unsigned char>& data) {
    put32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t from = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put32(out,
          static_cast<std::uint32_t>(crc32(0, &out[from], static_cast<uInt>(out.size() - from))));
}

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
};

// The smallest rectangle holding every pixel that differs; 1x1 at the
// corner when none does (a frame must hold a pixel).
Rect changed(const ScreenPicture& before, const ScreenPicture& now) {
    int top = now.height, bottom = -1, left = now.width, right = -1;
    for (int y = 0; y < now.height; ++y) {
        const std::uint32_t* a = &before.xrgb[static_cast<std::size_t>(y) * now.width];
        const std::uint32_t* b = &now.xrgb[static_cast<std::size_t>(y) * now.width];
        if (std::equal(a, a + now.width, b)) continue;
        top = std::min(top, y);
        bottom = y;
        int first = 0, last = now.width - 1;
        while (a[first] == b[first]) ++first;
        while (a[last] == b[last]) --last;
        left = std::min(left, first);
        right = std::max(right, last);
    }
    if (bottom < 0) return {0, 0, 1, 1};
    return {left, top, right - left + 1, bottom - top + 1};
}

// The rectangle's rows, each filtered the way that leaves the smallest
// differences (none, left neighbour or the row above: sharp pixels repeat
// across and down), then compressed as a zlib stream.
std::vector<unsigned char> image_data(const ScreenPicture& picture, Rect r) {
    const std::size_t row_bytes = static_cast<std::size_t>(r.width) * 3;
    std::vector<unsigned char> rows((row_bytes + 1) * r.height);
    std::vector<unsigned char> above(row_bytes, 0), here(row_bytes);
    for (int y = 0; y < r.height; ++y) {
        const std::uint32_t* in =
            &picture.xrgb[static_cast<std::size_t>(r.y + y) * picture.width + r.x];
        for (int x = 0; x < r.width; ++x) {
            here[3 * x] = static_cast<unsigned char>(in[x] >> 16);
            here[3 * x + 1] = static_cast<unsigned char>(in[x] >> 8);
            here[3 * x + 2] = static_cast<unsigned char>(in[x]);
        }
        // The sums of the differences each filter leaves, as signed bytes.
        long cost[3] = {0, 0, 0};
        for (std::size_t i = 0; i < row_bytes; ++i) {
            const unsigned char left = i >= 3 ? here[i - 3] : 0;
            cost[0] += std::abs(static_cast<signed char>(here[i]));
            cost[1] += std::abs(static_cast<signed char>(here[i] - left));
            cost[2] += std::abs(static_cast<signed char>(here[i] - above[i]));
        }
        const int best = static_cast<int>(std::min_element(cost, cost + 3) - cost);
        unsigned char* out = &rows[y * (row_bytes + 1)];
        out[0] = static_cast<unsigned char>(best);
        for (std::size_t i = 0; i < row_bytes; ++i) {
            const unsigned char before = best == 0   ? 0
                                         : best == 1 ? (i >= 3 ? here[i - 3] : 0)
                                                     : above[i];
            out[1 + i] = static_cast<unsigned char>(here[i] - before);
        }
        std::swap(above, here);
    }
    uLongf size = compressBound(static_cast<uLong>(rows.size()));
    std::vector<unsigned char> packed(size);
    if (compress2(packed.data(), &size, rows.data(), static_cast<uLong>(rows.size()), 6) != Z_OK)
        throw std::runtime_error("cannot compress a frame: out of memory");
    packed.resize(size);
    return packed;
}

// Frame `index`'s control chunk and its data, numbered in the one
// sequence both share: the first frame is the file's image data.
std::vector<unsigned char> frame_chunks(std::uint32_t index, const ScreenPicture& picture, Rect r) {
    std::vector<unsigned char> out, control;
    put32(control, index == 0 ? 0 : 2 * index - 1);
    put32(control, static_cast<std::uint32_t>(r.width));
    put32(control, static_cast<std::uint32_t>(r.height));
    put32(control, static_cast<std::uint32_t>(r.x));
    put32(control, static_cast<std::uint32_t>(r.y));
    put16(control, frame_delay_ms(index));
    put16(control, 1000);
    control.push_back(0);  // left as drawn for the next frame
    control.push_back(0);  // replacing what is under it
    chunk(out, "fcTL", control);
    std::vector<unsigned char> data;
    if (index != 0) put32(data, 2 * index);
    const std::vector<unsigned char> packed = image_data(picture, r);
    data.insert(data.end(), packed.begin(), packed.end());
    chunk(out, index == 0 ? "IDAT" : "fdAT", data);
    return out;
}

}  // namespace

ApngSink::ApngSink(const std::filesystem::path& target, int scale)
    : target_(target), scale_(scale), out_(target), chunks_(pool_, frames_in_flight(scale)) {
    if (!out_.replaces())
        throw std::runtime_error("cannot record " + shown_target(target) +
                                 ": an APNG's frame count is written at its start once it ends, "
                                 "so it needs a regular file");
    const int width = 320 * scale, height = 240 * scale;
    std::vector<unsigned char> bytes(kSignature, kSignature + 8), header, animation;
    put32(header, static_cast<std::uint32_t>(width));
    put32(header, static_cast<std::uint32_t>(height));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, not interlaced
    chunk(bytes, "IHDR", header);
    put32(animation, 0);  // the frame count, written at the end
    put32(animation, 0);  // played in a loop
    chunk(bytes, "acTL", animation);
    out_.write(bytes.data(), bytes.size());
}

// Unfinished: the frames not yet being compressed are dropped, and those
// being compressed waited for.
ApngSink::~ApngSink() { pool_.abandon(); }

// Each frame is scaled, compared with the picture before and compressed on
// the pool's threads; its chunks are written in order.
// A frame that shows what the one before showed takes its picture as it is.
void ApngSink::add(const Frame& frame) {
    const std::uint32_t index = frames_++;
    const bool same = index > 0 && frame == last_ && frame.pel_mask == last_.pel_mask;
    last_ = frame;
    auto scaled = std::make_shared<std::promise<Picture>>();
    std::shared_future<Picture> before = std::exchange(previous_, scaled->get_future().share());
    chunks_.push(
        [index, same, frame = same ? Frame() : frame, before = std::move(before), scaled,
         scale = scale_] {
            // The frame before's job started first (the pool takes jobs in
            // order), so waiting for its picture here always ends.
            const Picture picture = share_result(*scaled, [&] {
                return same ? before.get()
                            : std::make_shared<const ScreenPicture>(aspect_picture(frame, scale));
            });
            if (index == 0)
                return frame_chunks(index, *picture, {0, 0, picture->width, picture->height});
            if (same) return frame_chunks(index, *picture, {0, 0, 1, 1});
            return frame_chunks(index, *picture, changed(*before.get(), *picture));
        },
        [this](std::vector<unsigned char> bytes) { out_.write(bytes.data(), bytes.size()); });
}

void ApngSink::finish() {
    chunks_.drain(
        [this](std::vector<unsigned char> bytes) { out_.write(bytes.data(), bytes.size()); });
    if (frames_ == 0) throw std::runtime_error("no frame to write to " + shown_target(target_));
    std::vector<unsigned char> end;
    chunk(end, "IEND", {});
    out_.write(end.data(), end.size());
    // The frame count, now known, and the animation chunk's CRC again.
    std::vector<unsigned char> animation, control;
    put32(animation, frames_);
    put32(animation, 0);
    chunk(control, "acTL", animation);
    std::FILE* file = out_.stream();
    if (std::fflush(file) != 0 || std::fseek(file, kAnimationAt, SEEK_SET) != 0)
        throw FileError(target_, "cannot write", errno);
    out_.write(control.data(), control.size());
    out_.commit();
}

}  // namespace vga
