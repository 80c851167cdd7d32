#include "frontends/video/av_video.h"

#include <mutex>
#include <stdexcept>

extern "C" {
#include <libavutil/opt.h>
}

#include "lib/files/output_file.h"

namespace vga {
namespace {

struct DictionaryFree {
    void operator()(AVDictionary* d) const { av_dict_free(&d); }
};

// Options as libav takes them; what is left after an open was not known.
class Dictionary {
  public:
    explicit Dictionary(const AvOptions& options) {
        for (const auto& [name, value] : options) av_dict_set(&d_, name.c_str(), value.c_str(), 0);
    }
    ~Dictionary() { av_dict_free(&d_); }
    Dictionary(const Dictionary&) = delete;
    Dictionary& operator=(const Dictionary&) = delete;
    AVDictionary** get() { return &d_; }
    std::string first_unknown() const {
        const AVDictionaryEntry* entry = av_dict_get(d_, "", nullptr, AV_DICT_IGNORE_SUFFIX);
        return entry ? entry->key : "";
    }

  private:
    AVDictionary* d_ = nullptr;
};

// The library's messages would reach the terminal raw, besides the one
// the recording's failure makes of its error code.
void quiet_library() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

}  // namespace

std::string av_error_text(int error) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, text, sizeof text);
    return text;
}

void check_encoder(const std::string& codec) {
    if (!avcodec_find_encoder_by_name(codec.c_str()))
        throw std::runtime_error("this system's libavcodec has no " + codec + " encoder");
}

VideoEncoder::VideoEncoder(const EncoderSettings& s) {
    quiet_library();
    check_encoder(s.codec);
    const AVCodec* codec = avcodec_find_encoder_by_name(s.codec.c_str());
    context_ = avcodec_alloc_context3(codec);
    if (!context_) throw std::runtime_error("cannot make a " + s.codec + " encoder: out of memory");
    context_->width = s.width;
    context_->height = s.height;
    context_->pix_fmt = s.pixels;
    context_->framerate = s.frame_rate;
    context_->time_base = av_inv_q(s.frame_rate);
    context_->sample_aspect_ratio = s.sample_aspect;
    if (s.bt709_limited) {
        context_->color_range = AVCOL_RANGE_MPEG;
        context_->colorspace = AVCOL_SPC_BT709;
        context_->color_primaries = AVCOL_PRI_BT709;
        context_->color_trc = AVCOL_TRC_BT709;
    }
    if (s.global_header) context_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    Dictionary options(s.options);
    const int error = avcodec_open2(context_, codec, options.get());
    if (error < 0) {
        avcodec_free_context(&context_);
        throw std::runtime_error("cannot open the " + s.codec +
                                 " encoder: " + av_error_text(error));
    }
    if (const std::string unknown = options.first_unknown(); !unknown.empty()) {
        avcodec_free_context(&context_);
        throw std::runtime_error("the " + s.codec + " encoder has no option " + unknown);
    }
}

VideoEncoder::~VideoEncoder() { avcodec_free_context(&context_); }

void VideoEncoder::encode(const AVFrame* frame, std::vector<PacketPtr>& packets) {
    int error = avcodec_send_frame(context_, frame);
    if (error < 0)
        throw std::runtime_error(std::string(context_->codec->name) +
                                 " cannot encode: " + av_error_text(error));
    for (;;) {
        PacketPtr packet(av_packet_alloc());
        if (!packet) throw std::bad_alloc();
        error = avcodec_receive_packet(context_, packet.get());
        if (error == AVERROR(EAGAIN) || error == AVERROR_EOF) return;
        if (error < 0)
            throw std::runtime_error(std::string(context_->codec->name) +
                                     " cannot encode: " + av_error_text(error));
        // A frame lasts one frame's time, whatever the encoder left there.
        if (packet->duration == 0) packet->duration = 1;
        packets.push_back(std::move(packet));
    }
}

VideoMuxer::VideoMuxer(const char* format, const std::filesystem::path& path,
                       const std::filesystem::path& target, const VideoEncoder& encoder,
                       AvOptions options)
    : target_(target),
      encoder_time_base_(encoder.context().time_base),
      options_(std::move(options)) {
    quiet_library();
    try {
        open(format, path, encoder);
    } catch (...) {
        close();
        throw;
    }
}

void VideoMuxer::open(const char* format, const std::filesystem::path& path,
                      const VideoEncoder& encoder) {
    // "file:" keeps a name such as "-x.mkv" or "name:x.mkv" a file's; "-"
    // is standard output.
    const std::string url =
        path == "-" ? "pipe:1" : "file:" + std::filesystem::absolute(path).string();
    int error = avformat_alloc_output_context2(&format_, nullptr, format, url.c_str());
    if (error < 0) fail(error);
    stream_ = avformat_new_stream(format_, nullptr);
    if (!stream_) fail(AVERROR(ENOMEM));
    error = avcodec_parameters_from_context(stream_->codecpar, &encoder.context());
    if (error < 0) fail(error);
    stream_->time_base = encoder_time_base_;
    stream_->avg_frame_rate = stream_->r_frame_rate = encoder.context().framerate;
    stream_->sample_aspect_ratio = encoder.context().sample_aspect_ratio;
    error = avio_open(&format_->pb, url.c_str(), AVIO_FLAG_WRITE);
    if (error < 0) fail(error);
}

VideoMuxer::~VideoMuxer() { close(); }

void VideoMuxer::close() noexcept {
    if (format_) avio_closep(&format_->pb);
    avformat_free_context(format_);
    format_ = nullptr;
}

void VideoMuxer::write_header() {
    Dictionary options(options_);
    const int error = avformat_write_header(format_, options.get());
    if (error < 0) fail(error);
    if (const std::string unknown = options.first_unknown(); !unknown.empty())
        throw FileError(target_, "the muxer has no option " + unknown);
    header_written_ = true;
}

void VideoMuxer::write(AVPacket& packet) {
    if (!header_written_) write_header();
    packet.stream_index = stream_->index;
    av_packet_rescale_ts(&packet, encoder_time_base_, stream_->time_base);
    const int error = av_write_frame(format_, &packet);
    if (error < 0) fail(error);
}

void VideoMuxer::finish() {
    if (!header_written_) write_header();
    int error = av_write_trailer(format_);
    if (error >= 0) error = format_->pb->error;
    const int closed = avio_closep(&format_->pb);
    if (error >= 0) error = closed;
    if (error < 0) fail(error);
}

void VideoMuxer::fail(int error) const {
    throw FileError(target_, "cannot write: " + av_error_text(error));
}

}  // namespace vga
