#include "video_pixels.h"

#include <array>
#include <cmath>
#include <cstring>

namespace vga {
namespace {

using Components = std::array<std::array<unsigned char, 256>, 3>;  // per plane, per colour

unsigned char to_byte(double value) { return static_cast<unsigned char>(std::lround(value)); }

// Each palette colour's components in the planes' order.
Components components(VideoPixels::Kind kind, const IndexedImage& image) {
    Components out;
    for (int i = 0; i < 256; ++i) {
        const int r = image.rgb[3 * i], g = image.rgb[3 * i + 1], b = image.rgb[3 * i + 2];
        if (kind == VideoPixels::Kind::gbrp) {
            out[0][i] = static_cast<unsigned char>(g);
            out[1][i] = static_cast<unsigned char>(b);
            out[2][i] = static_cast<unsigned char>(r);
        } else {
            // BT.709 at limited range: Y from 16 to 235, U and V from 16 to 240.
            const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
            out[0][i] = to_byte(16 + y * 219 / 255);
            out[1][i] = to_byte(128 + (b - y) / 1.8556 * 224 / 255);
            out[2][i] = to_byte(128 + (r - y) / 1.5748 * 224 / 255);
        }
    }
    return out;
}

}  // namespace

VideoPixels::VideoPixels(Kind kind) : kind_(kind) {
    if (kind == Kind::bgr0) {
        bytes_.resize(kPixelBytes * 4);
        return;
    }
    int chroma_step = 1;
    if (kind == Kind::sharp_yuv420p) {
        scale_x_ = 5;
        scale_y_ = 6;
        chroma_step = 2;
    }
    std::size_t size = 0;
    for (int p = 0; p < 3; ++p) {
        // A sample covers `step` by `step` pixels of the scaled picture.
        const int step = p == 0 ? 1 : chroma_step;
        Plane plane{kWidth * scale_x_ / step, {}, {}, {}};
        for (int x = 0; x < plane.width; ++x) {
            plane.left.push_back(x * step / scale_x_);
            plane.right.push_back((x * step + step - 1) / scale_x_);
        }
        // (The scale is a multiple of the step upwards: no sample straddles rows.)
        for (int y = 0; y < kHeight * scale_y_ / step; ++y) plane.rows.push_back(y * step / scale_y_);
        size += static_cast<std::size_t>(plane.width) * plane.rows.size();
        planes_.push_back(std::move(plane));
    }
    bytes_.resize(size);
}

const char* VideoPixels::pixel_format() const {
    switch (kind_) {
        case Kind::bgr0: return "bgr0";
        case Kind::gbrp: return "gbrp";
        case Kind::sharp_yuv420p: return "yuv420p";
    }
    return "";
}

std::string VideoPixels::video_size() const {
    return std::to_string(kWidth * scale_x_) + "x" + std::to_string(kHeight * scale_y_);
}

std::span<const unsigned char> VideoPixels::pack(const IndexedImage& image) {
    if (kind_ == Kind::bgr0)
        pack_bgr0(image);
    else
        pack_planes(image);
    return bytes_;
}

void VideoPixels::pack_bgr0(const IndexedImage& image) {
    std::array<std::array<unsigned char, 4>, 256> colours;
    for (int i = 0; i < 256; ++i)
        colours[i] = {image.rgb[3 * i + 2], image.rgb[3 * i + 1], image.rgb[3 * i], 0};
    for (int i = 0; i < kPixelBytes; ++i) std::memcpy(&bytes_[4 * i], &colours[image.index[i]], 4);
}

// A row whose picture row is the one above's is a copy of it.
void VideoPixels::pack_planes(const IndexedImage& image) {
    const Components colours = components(kind_, image);
    unsigned char* out = bytes_.data();
    for (std::size_t p = 0; p < planes_.size(); ++p) {
        const Plane& plane = planes_[p];
        const auto& colour = colours[p];
        for (std::size_t y = 0; y < plane.rows.size(); ++y, out += plane.width) {
            if (y > 0 && plane.rows[y] == plane.rows[y - 1]) {
                std::memcpy(out, out - plane.width, static_cast<std::size_t>(plane.width));
                continue;
            }
            const std::uint8_t* line = &image.index[static_cast<std::size_t>(plane.rows[y]) * kWidth];
            for (int x = 0; x < plane.width; ++x)
                out[x] = static_cast<unsigned char>(
                    (colour[line[plane.left[x]]] + colour[line[plane.right[x]]] + 1) / 2);
        }
    }
}

}  // namespace vga
