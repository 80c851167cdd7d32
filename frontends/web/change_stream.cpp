#include "frontends/web/change_stream.h"

#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "lib/render/text_font.h"

namespace vga::web {
namespace {

enum Record : std::uint8_t {
    kEndOfFrame = 0x00,
    kMode = 0x01,
    kPelMask = 0x02,
    kPalette = 0x03,
    kGraphics = 0x04,
    kText = 0x05,
    kShiftedGraphics = 0x06,
};

// A rising picture (a fire) is predicted best by the row below it.
constexpr int kRisingShift = kWidth;

std::uint8_t difference(std::uint8_t now, std::uint8_t before) {
    return static_cast<std::uint8_t>(now - before);
}

// Whether the row below predicts the picture better than the byte it
// replaces does, by how far the bytes are from either prediction (the sums
// of their signed differences' sizes, a stand-in for what they cost once
// compressed).  One pass sums both and writes the differences from the row
// below to `shifted` (kPixelBytes of them), which a rising picture's record
// holds.  `changed` says whether any byte differs from the one it replaces.
struct Prediction {
    bool rising = false;
    bool changed = false;
};

Prediction predict(const Frame& before, const Frame& frame, std::uint8_t* __restrict shifted) {
    const std::uint8_t* now = frame.pixels.data();
    const std::uint8_t* was = before.pixels.data();
    const auto size = [](std::uint8_t d) { return std::abs(static_cast<std::int8_t>(d)); };
    int same = 0, below = 0;
    for (int i = 0; i < kPixelBytes - kRisingShift; ++i) {
        shifted[i] = difference(now[i], was[i + kRisingShift]);
        same += size(difference(now[i], was[i]));
        below += size(shifted[i]);
    }
    for (int i = kPixelBytes - kRisingShift; i < kPixelBytes; ++i) {
        shifted[i] = now[i];  // predicted by a 0 past the end
        same += size(difference(now[i], was[i]));
        below += size(now[i]);
    }
    return {below < same, same != 0};
}

// Whether every byte the adapter shows a frame from is as before.
bool same_memory(const Frame& a, const Frame& b) {
    return a.mode == b.mode && a.pel_mask == b.pel_mask && a.dac == b.dac && a.pixels == b.pixels &&
           a.text == b.text;
}

// Room for `n` more bytes at the end of `out`, to be written in place.
std::uint8_t* append(std::vector<std::uint8_t>& out, std::size_t n) {
    const std::size_t at = out.size();
    out.resize(at + n);
    return out.data() + at;
}

void put16(std::vector<std::uint8_t>& out, unsigned value) {
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// Calls emit(first, end) for each run of elements that differ, joining two
// runs when no more than `gap` equal elements lie between them (a new
// record would cost more than repeating those), and splitting runs at
// `longest` elements.  skip(i) is the first element from i on that differs,
// or `count`.
template <typename Differs, typename Skip, typename Emit>
void changed_runs(int count, int gap, int longest, Differs differs, Skip skip, Emit emit) {
    for (int i = skip(0); i < count; i = skip(i)) {
        const int first = i;
        int end = i + 1;  // one past the last element that differs
        for (int j = end; j < count && j - first < longest; ++j) {
            if (differs(j)) {
                end = j + 1;
            } else if (j - end >= gap) {
                break;
            }
        }
        emit(first, end);
        i = end;
    }
}

template <typename Differs, typename Emit>
void changed_runs(int count, int gap, int longest, Differs differs, Emit emit) {
    const auto skip = [&](int i) {
        while (i < count && !differs(i)) ++i;
        return i;
    };
    changed_runs(count, gap, longest, differs, skip, emit);
}

// The first byte from `i` on where two pictures differ, or kPixelBytes;
// equal stretches are passed eight bytes at a time.
int next_difference(const std::uint8_t* a, const std::uint8_t* b, int i) {
    for (; i + 8 <= kPixelBytes; i += 8) {
        std::uint64_t x, y;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        if (x != y) break;
    }
    while (i < kPixelBytes && a[i] == b[i]) ++i;
    return i;
}

}  // namespace

void ChangeEncoder::header(std::vector<std::uint8_t>& out) {
    for (char c : {'V', 'G', 'A', 'W'}) out.push_back(static_cast<std::uint8_t>(c));
    out.push_back(kStreamVersion);
    for (const Glyph& glyph : text_font())
        for (std::uint16_t row : glyph) put16(out, row);
}

void ChangeEncoder::repeat(std::vector<std::uint8_t>& out) { out.push_back(kEndOfFrame); }

void ChangeEncoder::add(const Frame& frame, std::vector<std::uint8_t>& out) {
    const Frame* before = previous_ ? &*previous_ : nullptr;
    if (before && same_memory(*before, frame)) {  // nothing to say, nothing to keep
        out.push_back(kEndOfFrame);
        return;
    }
    if (!before || before->mode != frame.mode) {
        out.push_back(kMode);
        out.push_back(frame.mode);
    }
    if (!before || before->pel_mask != frame.pel_mask) {
        out.push_back(kPelMask);
        out.push_back(frame.pel_mask);
    }
    changed_runs(
        256, 1, 256,
        [&](int i) {
            return !before || before->dac[3 * i] != frame.dac[3 * i] ||
                   before->dac[3 * i + 1] != frame.dac[3 * i + 1] ||
                   before->dac[3 * i + 2] != frame.dac[3 * i + 2];
        },
        [&](int first, int end) {
            out.push_back(kPalette);
            out.push_back(static_cast<std::uint8_t>(first));
            out.push_back(static_cast<std::uint8_t>(end - first - 1));
            out.insert(out.end(), frame.dac.begin() + 3 * first, frame.dac.begin() + 3 * end);
        });
    // The rising picture's record is written as the prediction is made, and
    // taken back when the row below predicts worse.
    Prediction prediction{false, true};
    if (before && before->pixels == frame.pixels) {
        prediction.changed = false;
    } else if (before) {
        const std::size_t record = out.size();
        out.push_back(kShiftedGraphics);
        put16(out, kRisingShift);
        prediction = predict(*before, frame, append(out, kPixelBytes));
        if (!prediction.rising) out.resize(record);
    }
    if (!prediction.rising && prediction.changed) {
        const std::uint8_t* now = frame.pixels.data();
        changed_runs(
            kPixelBytes, 4, 0xFFFF, [&](int i) { return !before || before->pixels[i] != now[i]; },
            [&](int i) { return before ? next_difference(before->pixels.data(), now, i) : i; },
            [&](int first, int end) {
                out.push_back(kGraphics);
                put16(out, first);
                put16(out, end - first);
                // As differences: a fire step changes most pixels by a
                // little, and small numbers compress far better.
                std::uint8_t* to = append(out, end - first);
                for (int i = first; i < end; ++i)
                    to[i - first] = difference(now[i], before ? before->pixels[i] : 0);
            });
    }
    changed_runs(
        kTextCells, 2, kTextCells,
        [&](int i) { return !before || before->text[i] != frame.text[i]; },
        [&](int first, int end) {
            out.push_back(kText);
            put16(out, first);
            put16(out, end - first);
            for (int i = first; i < end; ++i) put16(out, frame.text[i]);
        });
    out.push_back(kEndOfFrame);
    previous_ = frame;
}

ChangeDecoder::ChangeDecoder(std::span<const std::uint8_t> stream) : rest_(stream) {
    std::vector<std::uint8_t> header;
    ChangeEncoder::header(header);
    if (rest_.size() < header.size() || std::memcmp(rest_.data(), header.data(), 5) != 0)
        throw std::runtime_error("not a change stream of version " +
                                 std::to_string(kStreamVersion));
    rest_ = rest_.subspan(header.size());
    frame_.pixels.fill(0);
}

std::span<const std::uint8_t> ChangeDecoder::take(std::size_t n) {
    if (rest_.size() < n) throw std::runtime_error("the change stream is cut short");
    const std::span<const std::uint8_t> bytes = rest_.first(n);
    rest_ = rest_.subspan(n);
    return bytes;
}

unsigned ChangeDecoder::take16() {
    const auto bytes = take(2);
    return bytes[0] | unsigned{bytes[1]} << 8;
}

const Frame* ChangeDecoder::next(bool* changed) {
    if (rest_.empty()) return nullptr;
    *changed = false;
    for (std::uint8_t record; (record = take(1)[0]) != kEndOfFrame; *changed = true) {
        switch (record) {
            case kMode:
                frame_.mode = take(1)[0];
                break;
            case kPelMask:
                frame_.pel_mask = take(1)[0];
                break;
            case kPalette: {
                const unsigned first = take(1)[0];
                const unsigned count = take(1)[0] + 1u;
                if (first + count > 256)
                    throw std::runtime_error("a palette record past entry 255");
                const auto rgb = take(3 * count);
                std::copy(rgb.begin(), rgb.end(), frame_.dac.begin() + 3 * first);
                break;
            }
            case kGraphics: {
                const unsigned at = take16();
                const unsigned count = take16();
                if (at + count > kPixelBytes)
                    throw std::runtime_error("a memory record past the end");
                const auto differences = take(count);
                for (unsigned i = 0; i < count; ++i)
                    frame_.pixels[at + i] =
                        static_cast<std::uint8_t>(frame_.pixels[at + i] + differences[i]);
                break;
            }
            case kText: {
                const unsigned at = take16();
                const unsigned count = take16();
                if (at + count > kTextCells) throw std::runtime_error("a text record past the end");
                for (unsigned i = 0; i < count; ++i)
                    frame_.text[at + i] = static_cast<std::uint16_t>(take16());
                break;
            }
            case kShiftedGraphics: {
                const unsigned shift = take16();
                const auto differences = take(kPixelBytes);
                // Each from the byte `shift` further on before this frame:
                // in order, those are not yet rewritten.
                for (unsigned i = 0; i < kPixelBytes; ++i) {
                    const std::uint8_t below =
                        i + shift < kPixelBytes ? frame_.pixels[i + shift] : 0;
                    frame_.pixels[i] = static_cast<std::uint8_t>(below + differences[i]);
                }
                break;
            }
            default:
                throw std::runtime_error("an unknown record in the change stream");
        }
    }
    ++frame_.number;
    return &frame_;
}

}  // namespace vga::web
