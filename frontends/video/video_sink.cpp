#include "frontends/video/video_sink.h"

#include <malloc.h>

#include <algorithm>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include "adapter/retrace_rate.h"
#include "lib/render/indexed_screen.h"

namespace vga {

struct VideoSink::Lane {
    explicit Lane(const VideoFormat& format) : pixels(format) {}
    VideoPixels pixels;
    std::optional<VideoEncoder> encoder;  // the archive formats', made on first use
};

namespace {

constexpr AVRational kFrameRate{static_cast<int>(kRetraceMilliHertz), 1000};
// Frames in a group of pictures: a key frame, then frames coded against it.
constexpr std::size_t kGroupFrames = 12;
// Threads that scale frames for the shared formats' encoder: one keeps
// ahead of it (about 1 ms a frame against its 5 to 15).
constexpr unsigned kScalers = 1;

AvOptions options_of(std::span<const VideoOption> options) {
    AvOptions out;
    for (const VideoOption& option : options) out.emplace_back(option.name, option.value);
    return out;
}

bool wants_global_header(const std::string& muxer) {
    const AVOutputFormat* format = av_guess_format(muxer.c_str(), nullptr, nullptr);
    return format && (format->flags & AVFMT_GLOBALHEADER);
}

// The same for every lane: they convert to one pixel format.
EncoderSettings settings_for(const VideoFormat& format, const VideoPixels& pixels) {
    EncoderSettings s;
    s.codec = format.codec;
    s.pixels = pixels.format();
    s.width = pixels.width();
    s.height = pixels.height();
    s.frame_rate = kFrameRate;
    // 320x200 shown at 4:3: pixels 5/6 as wide as tall.
    if (format.archive) s.sample_aspect = {5, 6};
    s.bt709_limited = !format.archive;
    s.global_header = wants_global_header(std::string(format.muxer));
    s.options = options_of(format.encoder_options);
    // A key frame starts each lane's group, which depends on nothing before it.
    if (format.archive) s.options.emplace_back("g", std::to_string(kGroupFrames));
    return s;
}

// Encoders coding groups of pictures at once for the archive formats: one a
// processor, at most 12 (more gain nothing, each holds some 12 MiB).
unsigned video_encoders() { return std::clamp(std::thread::hardware_concurrency(), 1u, 12u); }

// Frames and packets (a few hundred KiB to some MiB each) are made and
// freed on different threads all the time; as mappings of their own, every
// free would unmap them, stopping all the threads to flush their address
// caches, and every reuse fault its pages in afresh.  From the heap they
// are reused.
void keep_large_blocks_on_the_heap() {
    static std::once_flag once;
    std::call_once(once, [] { mallopt(M_MMAP_THRESHOLD, 32 << 20); });
}

AvOptions muxer_options_of(const VideoFormat& format) {
    AvOptions options;
    if (format.frame_timescale)
        options.emplace_back("video_track_timescale", std::to_string(kRetraceMilliHertz));
    for (auto& option : options_of(format.muxer_options)) options.push_back(std::move(option));
    return options;
}

}  // namespace

VideoSink::VideoSink(const std::filesystem::path& target, const VideoFormat& format)
    : target_(target),
      format_(format),
      out_(target),
      pool_(format_.archive ? video_encoders() : kScalers),
      done_(pool_, pool_.workers()) {
    if (format_.archive) keep_large_blocks_on_the_heap();
    try {
        check_encoder(std::string(format_.codec));
    } catch (const std::runtime_error& missing) {
        throw std::runtime_error("cannot record " + target.string() + ": " + missing.what());
    }
    for (unsigned i = 0; i < pool_.workers(); ++i)
        lanes_.push_back(std::make_unique<Lane>(format_));
    settings_ = settings_for(format_, lanes_[0]->pixels);
    // Encoders are opened on the threads, whose signals are blocked, so that
    // the threads an encoder starts leave the recording's signals to it.
    try {
        writer_
            .submit([&] {
                const VideoEncoder* encoder;
                if (format_.archive) {
                    encoder = &lanes_[0]->encoder.emplace(settings_);
                } else {
                    shared_encoder_ = std::make_unique<VideoEncoder>(settings_);
                    encoder = shared_encoder_.get();
                }
                muxer_ = std::make_unique<VideoMuxer>(std::string(format_.muxer).c_str(),
                                                      out_.writing_path(), target_, *encoder,
                                                      muxer_options_of(format_));
            })
            .get();
    } catch (const FileError&) {
        throw;
    } catch (const std::runtime_error& error) {
        throw std::runtime_error("cannot record " + target.string() + ": " + error.what());
    }
}

// Unfinished: the work still queued is dropped and the running work waited
// for, before the encoders, the muxer and the file it uses go.
VideoSink::~VideoSink() {
    pool_.abandon();
    writer_.abandon();
}

// Frames gather into batches (a group of pictures for the archive formats,
// one frame for the shared ones), which go to the lanes in turn.
void VideoSink::add(const Frame& frame) {
    gathering_.push_back(render(frame));
    ++frames_;
    if (gathering_.size() == (format_.archive ? kGroupFrames : 1)) send_batch();
}

// Batch k goes to lane k mod lanes; at most as many batches wait as there
// are lanes, so a lane's batch is done before its next is sent.
void VideoSink::send_batch() {
    Lane& lane = *lanes_[batches_++ % lanes_.size()];
    const std::int64_t first = frames_ - static_cast<std::int64_t>(gathering_.size());
    done_.push([this, &lane, images = std::move(gathering_),
                first]() mutable { return work(lane, std::move(images), first); },
               [this](Batch batch) { to_writer(std::move(batch)); });
    gathering_.clear();
}

VideoSink::Batch VideoSink::work(Lane& lane, std::vector<IndexedImage> images, std::int64_t first) {
    Batch batch;
    if (!format_.archive) {
        for (std::size_t i = 0; i < images.size(); ++i)
            batch.frames.push_back(lane.pixels.frame(images[i], first + std::int64_t(i)));
        return batch;
    }
    if (!lane.encoder) lane.encoder.emplace(settings_);
    for (std::size_t i = 0; i < images.size(); ++i)
        lane.encoder->encode(&lane.pixels.frame_in_place(images[i], first + std::int64_t(i)),
                             batch.packets);
    // The next group of pictures goes to another encoder: nothing may stay behind.
    if (batch.packets.size() != images.size())
        throw std::runtime_error(std::string(format_.codec) + " held frames back");
    return batch;
}

void VideoSink::to_writer(Batch batch) {
    written_.push([this, batch = std::move(batch)]() mutable { write(batch); }, [] {});
}

// On the writer's thread, in the frames' order.
void VideoSink::write(Batch& batch) {
    for (const FramePtr& frame : batch.frames) shared_encoder_->encode(frame.get(), batch.packets);
    for (PacketPtr& packet : batch.packets) muxer_->write(*packet);
}

void VideoSink::end_encoders() {
    Batch rest;
    if (shared_encoder_) shared_encoder_->encode(nullptr, rest.packets);
    write(rest);
    muxer_->finish();
}

void VideoSink::finish() {
    if (!gathering_.empty()) send_batch();
    done_.drain([this](Batch batch) { to_writer(std::move(batch)); });
    written_.push([this] { end_encoders(); }, [] {});
    written_.drain([] {});
    out_.commit();
}

}  // namespace vga
