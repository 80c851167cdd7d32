// libavcodec's encoders and libavformat's muxers as owned C++ objects:
// frames in, packets out, packets into a file, errors as exceptions that
// carry the library's own words.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace vga {

struct FrameFree {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketFree {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;

// What libav says an error code means ("No space left on device").
std::string av_error_text(int error);

// Named options, as the library's own option names take them.
using AvOptions = std::vector<std::pair<std::string, std::string>>;

struct EncoderSettings {
    std::string codec;  // the encoder's name ("ffv1", "libx264")
    AVPixelFormat pixels = AV_PIX_FMT_NONE;
    int width = 0, height = 0;
    AVRational frame_rate{0, 1};
    AVRational sample_aspect{0, 1};  // 0/1: unknown
    bool bt709_limited = false;      // tagged BT.709, limited range
    bool global_header = false;      // headers once for the file, as some muxers want
    AvOptions options;
};

// Throws std::runtime_error when this system's libavcodec has no encoder of
// that name; run before an encoder is made, to say so early.
void check_encoder(const std::string& codec);

class VideoEncoder {
  public:
    // Throws std::runtime_error naming the codec, with libav's reason.
    explicit VideoEncoder(const EncoderSettings& settings);
    ~VideoEncoder();
    VideoEncoder(const VideoEncoder&) = delete;
    VideoEncoder& operator=(const VideoEncoder&) = delete;

    // Encodes `frame` (null: the end, after which no frame may follow) and
    // appends the packets ready now, timed in the encoder's time base.
    // Throws std::runtime_error with libav's reason.
    void encode(const AVFrame* frame, std::vector<PacketPtr>& packets);
    const AVCodecContext& context() const { return *context_; }

  private:
    AVCodecContext* context_ = nullptr;
};

// One video stream into a file that libavformat writes itself (`path`);
// messages name `target`, the file the user asked for.
class VideoMuxer {
  public:
    // The stream takes its parameters from `encoder`.  Throws FileError.
    VideoMuxer(const char* format, const std::filesystem::path& path,
               const std::filesystem::path& target, const VideoEncoder& encoder, AvOptions options);
    ~VideoMuxer();
    VideoMuxer(const VideoMuxer&) = delete;
    VideoMuxer& operator=(const VideoMuxer&) = delete;

    // Packets in the order they are to be stored.  Throws FileError.
    void write(AVPacket& packet);
    // Writes the file's end and closes it; any error on the way (a flush,
    // the index, the close) throws FileError.
    void finish();

  private:
    void open(const char* format, const std::filesystem::path& path, const VideoEncoder& encoder);
    void close() noexcept;
    void write_header();
    [[noreturn]] void fail(int error) const;

    std::filesystem::path target_;
    AVFormatContext* format_ = nullptr;
    AVStream* stream_ = nullptr;
    AVRational encoder_time_base_;
    AvOptions options_;
    bool header_written_ = false;
};

}  // namespace vga
