#include "change_stream.h"

#include <cstdlib>

#include "text_font.h"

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

// How far the bytes are from their predictions, as signed differences: a
// stand-in for what they cost once compressed.
long prediction_error(const Frame& before, const Frame& frame, int shift) {
    long error = 0;
    for (int i = 0; i < kPixelBytes; ++i) {
        const std::uint8_t predicted = i + shift < kPixelBytes ? before.pixels[i + shift] : 0;
        error += std::abs(static_cast<std::int8_t>(difference(frame.pixels[i], predicted)));
    }
    return error;
}

void put16(std::vector<std::uint8_t>& out, unsigned value) {
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// Calls emit(first, end) for each run of elements that differ, joining two
// runs when no more than `gap` equal elements lie between them (a new
// record would cost more than repeating those), and splitting runs at
// `longest` elements.
template <typename Differs, typename Emit>
void changed_runs(int count, int gap, int longest, Differs differs, Emit emit) {
    int i = 0;
    while (i < count) {
        if (!differs(i)) {
            ++i;
            continue;
        }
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

}  // namespace

void ChangeEncoder::header(std::vector<std::uint8_t>& out) {
    for (char c : {'V', 'G', 'A', 'W'}) out.push_back(static_cast<std::uint8_t>(c));
    out.push_back(kStreamVersion);
    for (const Glyph& glyph : text_font())
        for (std::uint16_t row : glyph) put16(out, row);
}

void ChangeEncoder::add(const Frame& frame, std::vector<std::uint8_t>& out) {
    const Frame* before = previous_ ? &*previous_ : nullptr;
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
    if (before &&
        prediction_error(*before, frame, kRisingShift) < prediction_error(*before, frame, 0)) {
        out.push_back(kShiftedGraphics);
        put16(out, kRisingShift);
        for (int i = 0; i < kPixelBytes; ++i) {
            const int from = i + kRisingShift;
            out.push_back(
                difference(frame.pixels[i], from < kPixelBytes ? before->pixels[from] : 0));
        }
    } else {
        changed_runs(
            kPixelBytes, 4, 0xFFFF,
            [&](int i) { return !before || before->pixels[i] != frame.pixels[i]; },
            [&](int first, int end) {
                out.push_back(kGraphics);
                put16(out, first);
                put16(out, end - first);
                // As differences: a fire step changes most pixels by a
                // little, and small numbers compress far better.
                for (int i = first; i < end; ++i)
                    out.push_back(difference(frame.pixels[i], before ? before->pixels[i] : 0));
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

}  // namespace vga::web
