#include "sharp_scaler.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <utility>

namespace vga {
namespace {

std::uint32_t mix(std::uint32_t a, std::uint32_t b, std::uint32_t weight) {
    const std::uint32_t keep = 256 - weight;
    const std::uint32_t red_blue = ((a & 0xFF00FF) * keep + (b & 0xFF00FF) * weight) >> 8;
    const std::uint32_t green = ((a & 0x00FF00) * keep + (b & 0x00FF00) * weight) >> 8;
    return (red_blue & 0xFF00FF) | (green & 0x00FF00);
}

typedef std::uint32_t Dots4 __attribute__((vector_size(16)));

// Four dots' bytes at a time, widened to 16 bits: the same sums as mix()
// byte by byte.  The sums stay below 256 << 8, so packing loses nothing.
__m128i mix4(__m128i a, __m128i b, __m128i keep, __m128i weight) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i low = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(a, zero), keep),
                                      _mm_mullo_epi16(_mm_unpacklo_epi8(b, zero), weight));
    const __m128i high = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(a, zero), keep),
                                       _mm_mullo_epi16(_mm_unpackhi_epi8(b, zero), weight));
    return _mm_packus_epi16(_mm_srli_epi16(low, 8), _mm_srli_epi16(high, 8));
}

// out = a mixed with b (weight in 256ths of b), `width` dots; b may be
// null for black.  The rows' dots are XRGB with X = 0, which stays 0.
template <bool Black>
void mix_row_with(const std::uint32_t* a, const std::uint32_t* b, std::uint32_t weight,
                  std::uint32_t* out, int width) {
    const __m128i keep = _mm_set1_epi16(static_cast<short>(256 - weight));
    const __m128i w = _mm_set1_epi16(static_cast<short>(weight));
    int x = 0;
    for (; x + 4 <= width; x += 4) {
        const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + x));
        const __m128i vb =
            Black ? _mm_setzero_si128() : _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), mix4(va, vb, keep, w));
    }
    for (; x < width; ++x) out[x] = mix(a[x], Black ? 0 : b[x], weight);
}

void mix_row(const std::uint32_t* a, const std::uint32_t* b, std::uint32_t weight,
             std::uint32_t* out, int width) {
    if (b) {
        mix_row_with<false>(a, b, weight, out, width);
    } else {
        mix_row_with<true>(a, nullptr, weight, out, width);
    }
}

// Dots (4k .. 4k + 3) of four pixels each shown `Factor` times; `Stream`:
// with stores that bypass the cache, to 16-byte aligned `row`.
template <int Factor, bool Stream, int... K>
void store_blocks(Dots4 pixels, std::uint32_t* row, std::integer_sequence<int, K...>) {
    const Dots4 blocks[] = {__builtin_shufflevector(pixels, pixels, 4 * K / Factor,
                                                    (4 * K + 1) / Factor, (4 * K + 2) / Factor,
                                                    (4 * K + 3) / Factor)...};
    if constexpr (Stream) {
        (_mm_stream_si128(reinterpret_cast<__m128i*>(row + 4 * K),
                          reinterpret_cast<__m128i>(blocks[K])),
         ...);
    } else {
        std::memcpy(row, blocks, sizeof blocks);
    }
}

// `count` pixels of `line`, each `Factor` times, into `row`: four pixels
// become `Factor` whole 4-dot stores that do not overlap, so that the row
// is read back at once when it is copied out.
template <int Factor, bool Stream>
void replicate_by(const std::uint32_t* line, std::uint32_t* row, int count) {
    int x = 0;
    for (; x + 4 <= count; x += 4, row += 4 * Factor) {
        Dots4 pixels;
        std::memcpy(&pixels, line + x, sizeof pixels);
        store_blocks<Factor, Stream>(pixels, row, std::make_integer_sequence<int, Factor>{});
    }
    for (; x < count; ++x, row += Factor) std::fill_n(row, Factor, line[x]);
}

using Replicate = void (*)(const std::uint32_t*, std::uint32_t*, int);

// The routine for a factor, with stores that stay in the cache or not;
// null for factors above 8.
template <bool Stream>
Replicate replicate_for(int factor) {
    static constexpr Replicate kByFactor[] = {nullptr,
                                              replicate_by<1, Stream>,
                                              replicate_by<2, Stream>,
                                              replicate_by<3, Stream>,
                                              replicate_by<4, Stream>,
                                              replicate_by<5, Stream>,
                                              replicate_by<6, Stream>,
                                              replicate_by<7, Stream>,
                                              replicate_by<8, Stream>};
    return factor < static_cast<int>(std::size(kByFactor)) ? kByFactor[factor] : nullptr;
}

// `count` pixels of `line`, each `factor` times, into `row`, which has room
// for 3 dots more: above the factors with a routine of their own, four dots
// a store, the next pixel's stores overwriting any beyond `factor`.
void replicate(const std::uint32_t* line, std::uint32_t* row, int count, int factor) {
    if (const Replicate by_factor = replicate_for<false>(factor)) {
        by_factor(line, row, count);
        return;
    }
    for (int x = 0; x < count; ++x, row += factor) {
        const Dots4 dots = Dots4{} + line[x];
        for (int j = 0; j < factor; j += 4) std::memcpy(row + j, &dots, sizeof dots);
    }
}

// Copies a finished row out with stores that bypass the cache: the
// surface is read next by the display, not by us, and a frame of it is
// larger than the cache.  Aligned 16-byte stores, plain ones at the ends.
void stream_row(const std::uint32_t* from, std::uint32_t* to, int width) {
    int x = 0;
    for (; x < width && reinterpret_cast<std::uintptr_t>(to + x) % 16 != 0; ++x) to[x] = from[x];
    for (; x + 4 <= width; x += 4) {
        _mm_stream_si128(reinterpret_cast<__m128i*>(to + x),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + x)));
    }
    for (; x < width; ++x) to[x] = from[x];
}

}  // namespace

// Dot i of the target samples the enlarged picture at its centre, as a
// linear filter does: between enlarged dots j and j + 1, which belong to
// source pixels j / k and (j + 1) / k.
std::vector<SharpScaler::Tap> SharpScaler::taps(int target, int enlarged, int picture) {
    // The enlarged size has to be a whole multiple of the picture's, and at least one times it,
    // since the divisions below use this factor.
    const int factor = enlarged / picture;
    std::vector<Tap> result(target);
    for (int i = 0; i < target; ++i) {
        // With 320 pixels enlarged to 960 and a target of 800, dot 2 lies at 2.5 * 960 / 800 - 0.5
        // = 2.5, between enlarged dots 2 and 3, so it mixes pixels 0 and 1 at weight 128. The
        // clamp keeps the outermost dots inside the picture.
        const double at = std::clamp((i + 0.5) * enlarged / target - 0.5, 0.0, enlarged - 1.0);
        const int j = static_cast<int>(at);
        const int first = j / factor;
        const int second = std::min(j + 1, enlarged - 1) / factor;
        const auto weight = static_cast<std::uint32_t>(std::lround((at - j) * 256));
        // A fraction close to 1 rounds up to 256 and becomes a plain copy of the second pixel, so
        // a stored weight is 0 or from 1 to 255.
        result[i] = first == second || weight == 0 ? Tap{first, first, 0}
                    : weight >= 256                ? Tap{second, second, 0}
                                                   : Tap{first, second, weight};
    }
    return result;
}

SharpScaler::SharpScaler(const DisplayLayout& layout, int picture_w, int picture_h, bool scanlines)
    : layout_(layout),
      picture_w_(picture_w),
      picture_h_(picture_h),
      scanlines_(scanlines),
      columns_(taps(layout.target.w, layout.nearest_w, picture_w)),
      rows_(taps(layout.target.h, layout.nearest_h, picture_h)),
      shaded_(layout.target.h, false),
      line_(picture_w),
      wide_(layout.target.w + 4),
      looked_up_(2 * static_cast<std::size_t>(picture_w)) {
    if (layout.target.w == layout.nearest_w)
        widen_out_ = replicate_for<true>(layout.target.w / picture_w);
    if (!scanlines) return;
    for (const ScanlineGap& gap : scanline_gaps(layout.target, picture_h)) {
        std::fill_n(shaded_.begin() + gap.top, gap.height, true);
    }
}

void SharpScaler::scale(const std::uint32_t* picture, std::uint32_t* out, int out_pitch) {
    picture_ = picture;
    index_ = nullptr;
    draw(out, out_pitch, nullptr);
}

std::vector<RowSpan> SharpScaler::scale(const std::uint8_t* index,
                                        const std::array<std::uint32_t, 256>& palette,
                                        std::uint32_t* out, int out_pitch,
                                        const std::vector<bool>* rows) {
    picture_ = nullptr;
    index_ = index;
    palette_ = &palette;
    // No row has number -1, so both buffers are looked up afresh: the entries or the palette may
    // have changed since the last call.
    looked_up_row_ = {-1, -1};
    return draw(out, out_pitch, rows);
}

// Rows 6 and 7 use buffers 0 and 1, so fetching 7 leaves 6 intact for the mix; row 8 then replaces
// 6 while 7 stays.
const std::uint32_t* SharpScaler::source_row(int r) {
    const std::size_t start = static_cast<std::size_t>(r) * picture_w_;
    if (picture_) return picture_ + start;
    std::uint32_t* row = looked_up_.data() + (r & 1) * picture_w_;
    if (looked_up_row_[r & 1] != r) {
        const std::uint8_t* index = index_ + start;
        const std::array<std::uint32_t, 256>& palette = *palette_;
        for (int x = 0; x < picture_w_; ++x) row[x] = palette[index[x]];
        looked_up_row_[r & 1] = r;
    }
    return row;
}

// Row by row: a target row is its source row (or the mix of two) and its
// shading at the picture's width, scaled across and streamed out, straight
// from that width where whole factors and aligned rows allow, else from
// wide_; a row like the one above it is another copy.
std::vector<RowSpan> SharpScaler::draw(std::uint32_t* out, int out_pitch,
                                       const std::vector<bool>* rows) {
    const int width = layout_.target.w;
    const bool aligned = reinterpret_cast<std::uintptr_t>(out) % 16 == 0 && out_pitch % 4 == 0;
    const Replicate widen_out = aligned ? widen_out_ : nullptr;
    std::vector<RowSpan> drawn;
    const std::uint32_t* line = nullptr;
    for (int y = 0; y < layout_.target.h; ++y) {
        const Tap& t = rows_[y];
        if (rows && !(*rows)[t.first] && !(*rows)[t.second]) continue;
        const bool above_drawn = !drawn.empty() && drawn.back().top + drawn.back().count == y;
        const bool as_above = above_drawn && t.first == rows_[y - 1].first &&
                              t.second == rows_[y - 1].second && t.weight == rows_[y - 1].weight &&
                              shaded_[y] == shaded_[y - 1];
        if (!as_above) {
            line = source_row(t.first);
            if (t.weight != 0) {
                mix_row(line, source_row(t.second), t.weight, line_.data(), picture_w_);
                line = line_.data();
            }
            if (shaded_[y]) {
                mix_row(line, nullptr, kScanlineShade, line_.data(), picture_w_);
                line = line_.data();
            }
            if (!widen_out) across(line);
        }
        std::uint32_t* to = out + static_cast<std::size_t>(y) * out_pitch;
        if (widen_out) {
            widen_out(line, to, picture_w_);
        } else {
            stream_row(wide_.data(), to, width);
        }
        if (above_drawn) {
            ++drawn.back().count;
        } else {
            drawn.push_back({y, 1});
        }
    }
    _mm_sfence();
    return drawn;
}

void SharpScaler::across(const std::uint32_t* line) {
    const int width = layout_.target.w;
    std::uint32_t* row = wide_.data();
    if (width != layout_.nearest_w) {
        for (int x = 0; x < width; ++x) {
            const Tap& t = columns_[x];
            row[x] = t.weight == 0 ? line[t.first] : mix(line[t.first], line[t.second], t.weight);
        }
        return;
    }
    // Whole factors: every pixel is copies.
    replicate(line, row, picture_w_, width / picture_w_);
}

}  // namespace vga
