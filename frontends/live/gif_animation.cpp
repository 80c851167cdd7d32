#include "gif_animation.h"

#include <array>
#include <cstring>

namespace vga::web {
namespace {

// Retraces run at 70.086 Hz; a slot is 2 cs, i.e. 50 slots a second.
constexpr std::uint64_t kRetraceMilliHertz = 70086;
constexpr std::uint64_t kSlotsPerSecond = 50;
constexpr unsigned kCentisecondsPerSlot = 2;
constexpr unsigned kMaxSlotsPerImage = 65535 / kCentisecondsPerSlot;

std::uint64_t slot(std::uint64_t index) {
    return index * kSlotsPerSecond * 1000 / kRetraceMilliHertz;
}

bool same_picture(const IndexedImage& a, const IndexedImage& b) {
    return a.index == b.index && a.rgb == b.rgb;
}

void put16(std::vector<std::uint8_t>& out, unsigned v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

// Variable-length LZW codes, least significant bit first, in sub-blocks of
// at most 255 bytes.
class CodeWriter {
  public:
    explicit CodeWriter(std::vector<std::uint8_t>& out) : out_(out) {}
    void put(unsigned code, int bits) {
        pending_ |= static_cast<std::uint32_t>(code) << held_;
        held_ += bits;
        while (held_ >= 8) {
            byte(static_cast<std::uint8_t>(pending_));
            pending_ >>= 8;
            held_ -= 8;
        }
    }
    void finish() {
        if (held_ > 0) byte(static_cast<std::uint8_t>(pending_));
        if (!block_.empty()) flush();
        out_.push_back(0);
    }

  private:
    void byte(std::uint8_t b) {
        block_.push_back(b);
        if (block_.size() == 255) flush();
    }
    void flush() {
        out_.push_back(static_cast<std::uint8_t>(block_.size()));
        out_.insert(out_.end(), block_.begin(), block_.end());
        block_.clear();
    }
    std::vector<std::uint8_t>& out_;
    std::vector<std::uint8_t> block_;
    std::uint32_t pending_ = 0;
    int held_ = 0;
};

// 8-bit pixels as GIF's LZW: 9-bit codes growing to 12, a clear code when
// the table is full.
void compress(const std::uint8_t* pixels, std::size_t count, std::vector<std::uint8_t>& out) {
    constexpr unsigned kClear = 256, kEnd = 257, kLargest = 4095;
    out.push_back(8);
    CodeWriter codes(out);
    std::vector<std::uint16_t> child(4096 * 256,
                                     0);  // 0: no entry (codes below 258 are never children)
    unsigned running = kEnd + 1, bits = 9, limit = 1u << bits;
    const auto output = [&](unsigned code) {
        codes.put(code, static_cast<int>(bits));
        if (running >= limit && code <= kLargest && bits < 12) limit = 1u << ++bits;
    };
    output(kClear);
    unsigned current = pixels[0];
    for (std::size_t i = 1; i < count; ++i) {
        const unsigned key = current * 256 + pixels[i];
        if (child[key]) {
            current = child[key];
            continue;
        }
        output(current);
        current = pixels[i];
        if (running >= kLargest) {
            output(kClear);
            running = kEnd + 1;
            bits = 9;
            limit = 1u << bits;
            std::fill(child.begin(), child.end(), 0);
        } else {
            child[key] = static_cast<std::uint16_t>(running++);
        }
    }
    output(current);
    output(kEnd);
    codes.finish();
}

std::vector<std::uint8_t> image_bytes(const IndexedImage& picture, unsigned slots) {
    std::vector<std::uint8_t> out;
    // Graphic control: kept in place, the delay, no transparency (its
    // unused index written as 255, as giflib writes it).
    out.insert(out.end(), {0x21, 0xF9, 4, 0x04});
    put16(out, slots * kCentisecondsPerSlot);
    out.insert(out.end(), {0xFF, 0});
    // The image, its own 256-colour table.
    out.push_back(0x2C);
    put16(out, 0);
    put16(out, 0);
    put16(out, kWidth);
    put16(out, kHeight);
    out.push_back(0x87);
    out.insert(out.end(), picture.rgb.begin(), picture.rgb.end());
    compress(picture.index.data(), picture.index.size(), out);
    return out;
}

}  // namespace

void GifAnimation::add(const Frame& frame) {
    const std::uint64_t index = frames_++;
    if (index > 0 && slot(index) == slot(index - 1)) {  // slot already shown
        dropped_last_ = frame;
        return;
    }
    dropped_last_.reset();
    keep(frame);
}

void GifAnimation::keep(const Frame& frame) {
    IndexedImage picture = render(frame);
    if (pending_ && same_picture(pending_->picture, picture) &&
        pending_->slots < kMaxSlotsPerImage) {
        ++pending_->slots;
        return;
    }
    if (pending_) written_.push_back(image_bytes(pending_->picture, pending_->slots));
    pending_ = Image{std::move(picture), 1};
}

std::vector<std::uint8_t> GifAnimation::file(const std::optional<Frame>& last) const {
    GifAnimation end = *this;
    if (last) end.add(*last);
    // The picture the runs ended on is shown even when its slot was taken.
    if (end.dropped_last_) end.keep(*end.dropped_last_);
    if (!end.pending_) return {};
    end.written_.push_back(image_bytes(end.pending_->picture, end.pending_->slots));

    std::vector<std::uint8_t> out = {'G', 'I', 'F', '8', '9', 'a'};
    put16(out, kWidth);
    put16(out, kHeight);
    // No global table, 8 bits of colour (its size field set all the same, as
    // giflib sets it, so that the file is byte for byte the Linux one).
    out.insert(out.end(), {0x77, 0, 0});
    // Loop forever, as shared animations are expected to.
    static constexpr char kLoop[] = "\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00";
    out.insert(out.end(), kLoop, kLoop + sizeof kLoop - 1);
    for (const auto& image : end.written_) out.insert(out.end(), image.begin(), image.end());
    out.push_back(0x3B);
    return out;
}

}  // namespace vga::web
