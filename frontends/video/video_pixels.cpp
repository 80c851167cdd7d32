#include "frontends/video/video_pixels.h"

#include <array>
#include <cstring>
#include <stdexcept>
#include <string>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace vga {
namespace {

VideoPixels::Kind kind_of(const VideoFormat& format) {
    using enum VideoPixels::Kind;
    if (format.pixels == "bgr0") return bgr0;
    if (format.pixels == "gbrp") return gbrp;
    if (format.pixels == "yuv420p" && !format.archive) return yuv420p_sharp;
    throw std::invalid_argument("no video pixels " + std::string(format.pixels) + " for " +
                                std::string(format.codec));
}

// Each pixel's colour, components in `order` (indices into red, green,
// blue), as one 4-byte store; with a stride of 3 the next pixel overwrites
// the fourth byte (the buffer has a byte to spare past the last).
template <int Stride>
void pack_packed(const IndexedImage& image, std::array<int, 3> order, unsigned char* out) {
    std::array<std::array<unsigned char, 4>, 256> colours;
    for (int i = 0; i < 256; ++i)
        colours[i] = {image.rgb[3 * i + order[0]], image.rgb[3 * i + order[1]],
                      image.rgb[3 * i + order[2]], 0};
    for (int i = 0; i < kPixelBytes; ++i)
        std::memcpy(out + Stride * i, &colours[image.index[i]], 4);
}

// One pass over the pixels, writing the three planes side by side.
void pack_planes(const IndexedImage& image, std::array<int, 3> order,
                 std::array<unsigned char*, 3> planes) {
    std::array<std::array<unsigned char, 256>, 3> colours;
    for (int p = 0; p < 3; ++p)
        for (int i = 0; i < 256; ++i) colours[p][i] = image.rgb[3 * i + order[p]];
    for (int i = 0; i < kPixelBytes; ++i) {
        const std::uint8_t index = image.index[i];
        planes[0][i] = colours[0][index];
        planes[1][i] = colours[1][index];
        planes[2][i] = colours[2][index];
    }
}

// Nearest-neighbour scaling to YUV 4:2:0 with the BT.709 matrix at limited
// range, chroma sited as MPEG-2 has it.
SwsContext* sharp_scaler(int width, int height) {
    SwsContext* sws = sws_alloc_context();
    if (!sws) throw std::bad_alloc();
    av_opt_set_int(sws, "sws_flags", SWS_POINT, 0);
    av_opt_set_int(sws, "srcw", kWidth, 0);
    av_opt_set_int(sws, "srch", kHeight, 0);
    av_opt_set_int(sws, "src_format", AV_PIX_FMT_RGB24, 0);
    av_opt_set_int(sws, "dstw", width, 0);
    av_opt_set_int(sws, "dsth", height, 0);
    av_opt_set_int(sws, "dst_format", AV_PIX_FMT_YUV420P, 0);
    av_opt_set_int(sws, "dst_v_chr_pos", 128, 0);
    if (sws_init_context(sws, nullptr, nullptr) < 0) {
        sws_freeContext(sws);
        throw std::runtime_error("cannot make the " + std::to_string(width) + "x" +
                                 std::to_string(height) + " scaler");
    }
    int *inverse = nullptr, *table = nullptr;
    int source_full = 0, full = 0, brightness = 0, contrast = 0, saturation = 0;
    sws_getColorspaceDetails(sws, &inverse, &source_full, &table, &full, &brightness, &contrast,
                             &saturation);
    sws_setColorspaceDetails(sws, inverse, source_full, sws_getCoefficients(SWS_CS_ITU709), 0,
                             brightness, contrast, saturation);
    return sws;
}

}  // namespace

VideoPixels::VideoPixels(const VideoFormat& format)
    : kind_(kind_of(format)), width_(format.width), height_(format.height) {
    if (kind_ == Kind::yuv420p_sharp) {
        rgb_.resize(kPixelBytes * 3 + 1);
        scaler_ = sharp_scaler(width_, height_);
    } else if (width_ != kWidth || height_ != kHeight) {
        throw std::invalid_argument(std::string(format.codec) + " keeps 320x200");
    }
}

VideoPixels::~VideoPixels() {
    sws_freeContext(scaler_);
    av_buffer_pool_uninit(&buffers_);  // freed once the last frame lets go
}

AVPixelFormat VideoPixels::format() const {
    switch (kind_) {
        case Kind::bgr0:
            return AV_PIX_FMT_BGR0;
        case Kind::gbrp:
            return AV_PIX_FMT_GBRP;
        case Kind::yuv420p_sharp:
            break;
    }
    return AV_PIX_FMT_YUV420P;
}

int VideoPixels::width() const { return width_; }
int VideoPixels::height() const { return height_; }

FramePtr VideoPixels::new_frame() {
    FramePtr frame(av_frame_alloc());
    if (!frame) throw std::bad_alloc();
    frame->format = format();
    frame->width = width();
    frame->height = height();
    // Rows packed end to end, as the table look-ups write them (320 pixels
    // of every format fill whole 64-byte lines).
    constexpr int kAlign = 64;
    const int size = av_image_get_buffer_size(format(), width(), height(), kAlign);
    if (!buffers_) buffers_ = av_buffer_pool_init(static_cast<std::size_t>(size), nullptr);
    if (buffers_) frame->buf[0] = av_buffer_pool_get(buffers_);
    if (!frame->buf[0] || av_image_fill_arrays(frame->data, frame->linesize, frame->buf[0]->data,
                                               format(), width(), height(), kAlign) < 0)
        throw std::bad_alloc();
    return frame;
}

FramePtr VideoPixels::frame(const IndexedImage& image, std::int64_t pts) {
    FramePtr frame = new_frame();
    fill(image, pts, *frame);
    return frame;
}

const AVFrame& VideoPixels::frame_in_place(const IndexedImage& image, std::int64_t pts) {
    if (!reused_)
        reused_ = new_frame();
    else if (av_frame_make_writable(reused_.get()) < 0)
        throw std::bad_alloc();
    fill(image, pts, *reused_);
    return *reused_;
}

void VideoPixels::fill(const IndexedImage& image, std::int64_t pts, AVFrame& frame) {
    frame.pts = pts;
    switch (kind_) {
        case Kind::bgr0:
            pack_packed<4>(image, {2, 1, 0}, frame.data[0]);
            break;
        case Kind::gbrp:
            pack_planes(image, {1, 2, 0}, {frame.data[0], frame.data[1], frame.data[2]});
            break;
        case Kind::yuv420p_sharp: {
            pack_packed<3>(image, {0, 1, 2}, rgb_.data());
            const std::uint8_t* source[1] = {rgb_.data()};
            const int stride[1] = {kWidth * 3};
            sws_scale(scaler_, source, stride, 0, kHeight, frame.data, frame.linesize);
            frame.color_range = AVCOL_RANGE_MPEG;
            frame.colorspace = AVCOL_SPC_BT709;
            frame.color_primaries = AVCOL_PRI_BT709;
            frame.color_trc = AVCOL_TRC_BT709;
            break;
        }
    }
}

}  // namespace vga
