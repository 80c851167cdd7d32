#include "frontends/recorder/apng_writer.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>

#include "adapter/retrace_rate.h"

namespace vga {
namespace {

constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// The CRC-32 of PNG chunks (reflected, polynomial 0xEDB88320), a byte at a
// time from a table: chunks are small beside the deflating of their data.
std::uint32_t crc32(const unsigned char* bytes, std::size_t size) {
    static constexpr std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) c = table[(c ^ bytes[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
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
    put32(out, crc32(&out[from], out.size() - from));
}

// The signature and the header of 8-bit RGB pictures, not interlaced.
std::vector<unsigned char> signature_and_header(int width, int height) {
    std::vector<unsigned char> bytes(kSignature, kSignature + 8), header;
    put32(header, static_cast<std::uint32_t>(width));
    put32(header, static_cast<std::uint32_t>(height));
    header.insert(header.end(), {8, 2, 0, 0, 0});
    chunk(bytes, "IHDR", header);
    return bytes;
}

struct PictureArea {
    int x = 0, y = 0, width = 0, height = 0;
};

// The smallest rectangle holding every pixel of `now` that differs from
// `before`; 1x1 at the corner when none does (a frame must hold a pixel),
// at once when they are one picture (a frame repeating the one before).
PictureArea changed_area(const ScreenPicture& before, const ScreenPicture& now) {
    if (&before == &now) return {0, 0, 1, 1};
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

// The area's rows, each filtered the way that leaves the smallest
// differences (none, left neighbour or the row above: sharp pixels repeat
// across and down), ready to deflate.
std::vector<unsigned char> filtered_rows(const ScreenPicture& picture, PictureArea r) {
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
    return rows;
}

}  // namespace

std::vector<unsigned char> ApngWriter::png(const ScreenPicture& picture) const {
    return png_from(picture.width, picture.height, deflate_(png_rows(picture)));
}

std::vector<unsigned char> ApngWriter::png_rows(const ScreenPicture& picture) {
    return filtered_rows(picture, {0, 0, picture.width, picture.height});
}

std::vector<unsigned char> ApngWriter::png_from(int width, int height,
                                                std::span<const unsigned char> deflated) {
    std::vector<unsigned char> bytes = signature_and_header(width, height);
    chunk(bytes, "IDAT", {deflated.begin(), deflated.end()});
    chunk(bytes, "IEND", {});
    return bytes;
}

std::vector<unsigned char> ApngWriter::start(int width, int height) {
    std::vector<unsigned char> bytes = signature_and_header(width, height);
    const std::vector<unsigned char> control = animation(0);
    bytes.insert(bytes.end(), control.begin(), control.end());
    return bytes;
}

std::vector<unsigned char> ApngWriter::animation(std::uint32_t frames) {
    std::vector<unsigned char> out, data;
    put32(data, frames);
    put32(data, 0);  // played in a loop
    chunk(out, "acTL", data);
    return out;
}

// The control chunk and the data share one sequence of numbers; the first
// frame's data is the file's image data, which has none.
std::vector<unsigned char> ApngWriter::frame(std::uint32_t index, const ScreenPicture& picture,
                                             const ScreenPicture* before) const {
    std::vector<unsigned char> control;
    const std::vector<unsigned char> rows = frame_rows(index, picture, before, control);
    return frame_chunks(index, control, deflate_(rows));
}

std::vector<unsigned char> ApngWriter::frame_rows(std::uint32_t index, const ScreenPicture& picture,
                                                  const ScreenPicture* before,
                                                  std::vector<unsigned char>& control) {
    const PictureArea r =
        before ? changed_area(*before, picture) : PictureArea{0, 0, picture.width, picture.height};
    control.clear();
    put32(control, index == 0 ? 0 : 2 * index - 1);
    put32(control, static_cast<std::uint32_t>(r.width));
    put32(control, static_cast<std::uint32_t>(r.height));
    put32(control, static_cast<std::uint32_t>(r.x));
    put32(control, static_cast<std::uint32_t>(r.y));
    put16(control, frame_delay_ms(index));
    put16(control, 1000);
    control.push_back(0);  // left as drawn for the next frame
    control.push_back(0);  // replacing what is under it
    return filtered_rows(picture, r);
}

// The control chunk and the data share one sequence of numbers; the first
// frame's data is the file's image data, which has none.
std::vector<unsigned char> ApngWriter::frame_chunks(std::uint32_t index,
                                                    const std::vector<unsigned char>& control,
                                                    std::span<const unsigned char> deflated) {
    std::vector<unsigned char> out, data;
    chunk(out, "fcTL", control);
    if (index != 0) put32(data, 2 * index);
    data.insert(data.end(), deflated.begin(), deflated.end());
    chunk(out, index == 0 ? "IDAT" : "fdAT", data);
    return out;
}

std::vector<unsigned char> ApngWriter::end() {
    std::vector<unsigned char> out;
    chunk(out, "IEND", {});
    return out;
}

}  // namespace vga
