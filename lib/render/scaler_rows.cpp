#include "lib/render/scaler_rows.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>

#include <iterator>
#include <utility>
#endif

namespace vga {
namespace {

namespace plain {

void mix_row(const std::uint32_t* a, const std::uint32_t* b, std::uint32_t weight,
             std::uint32_t* out, int width) {
    for (int x = 0; x < width; ++x) out[x] = mix(a[x], b ? b[x] : 0, weight);
}

void replicate(const std::uint32_t* line, std::uint32_t* row, int count, int factor) {
    for (int x = 0; x < count; ++x, row += factor) std::fill_n(row, factor, line[x]);
}

Replicate widen_out(int) { return nullptr; }

void copy_out(const std::uint32_t* from, std::uint32_t* to, int width) {
    std::memcpy(to, from, static_cast<std::size_t>(width) * sizeof *from);
}

void finish() {}

}  // namespace plain

#if defined(__SSE2__)
namespace sse2 {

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

// Above the factors with a routine of their own: four dots a store, the
// next pixel's stores overwriting any beyond `factor`.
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

// With stores that bypass the cache: the surface is read next by the
// display, not by us, and a frame of it is larger than the cache.  Aligned
// 16-byte stores, plain ones at the ends.
void stream_row(const std::uint32_t* from, std::uint32_t* to, int width) {
    int x = 0;
    for (; x < width && reinterpret_cast<std::uintptr_t>(to + x) % 16 != 0; ++x) to[x] = from[x];
    for (; x + 4 <= width; x += 4) {
        _mm_stream_si128(reinterpret_cast<__m128i*>(to + x),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + x)));
    }
    for (; x < width; ++x) to[x] = from[x];
}

void finish() { _mm_sfence(); }

}  // namespace sse2
#endif

constexpr ScalerRows kPortable = {plain::mix_row, plain::replicate, plain::widen_out,
                                  plain::copy_out, plain::finish};
#if defined(__SSE2__)
constexpr ScalerRows kSse2 = {sse2::mix_row, sse2::replicate, sse2::replicate_for<true>,
                              sse2::stream_row, sse2::finish};
#endif

}  // namespace

const ScalerRows& portable_rows() { return kPortable; }

const ScalerRows* sse2_rows() {
#if defined(__SSE2__)
    return &kSse2;
#else
    return nullptr;
#endif
}

const ScalerRows& best_rows() {
    const ScalerRows* sse2 = sse2_rows();
    return sse2 ? *sse2 : kPortable;
}

}  // namespace vga
