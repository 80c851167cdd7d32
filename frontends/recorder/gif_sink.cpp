#include "frontends/recorder/gif_sink.h"

#include <utility>
#include <vector>

namespace vga {

GifSink::GifSink(const std::filesystem::path& target, int scale)
    : size_(gif_size(scale)),
      out_(target),
      timeline_(size_,
                [this](IndexedImage image, unsigned slots) { write(std::move(image), slots); }) {
    const std::vector<std::uint8_t> header = gif_header(size_.width, size_.height);
    out_.write(header.data(), header.size());
}

// Unfinished: the compression still queued is dropped and the running one
// waited for, and the output file goes uncommitted, which removes it.
GifSink::~GifSink() { pool_.abandon(); }

void GifSink::finish() {
    timeline_.finish();
    images_.drain(
        [this](const GifImage& done) { out_.write(done.bytes.data(), done.bytes.size()); });
    out_.write(&kGifTrailer, 1);
    out_.commit();
}

// The image goes to a pool thread; its bytes reach the file in order.  An
// image with the same indices as the one before it (a fade) waits for that
// one's compressed pixels instead of compressing them again; that one's job
// started first (the pool takes jobs in order), so the wait always ends.
void GifSink::write(IndexedImage picture, unsigned slots) {
    auto image = std::make_shared<const IndexedImage>(std::move(picture));
    ++images_written_;
    const unsigned centiseconds = slots * kGifCentisecondsPerSlot;
    auto take = [this](const GifImage& done) { out_.write(done.bytes.data(), done.bytes.size()); };
    if (sent_ && sent_->index == image->index) {
        images_.push(
            [image, centiseconds, earlier = sent_bytes_] {
                return gif_image(*image, centiseconds, &earlier.get());
            },
            take);
    } else {
        auto compressed = std::make_shared<std::promise<GifImage>>();
        sent_bytes_ = compressed->get_future().share();
        images_.push(
            [image, centiseconds, compressed] {
                return share_result(*compressed, [&] { return gif_image(*image, centiseconds); });
            },
            take);
    }
    sent_ = std::move(image);
}

}  // namespace vga
