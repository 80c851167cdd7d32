// The fire step with 32 lanes of 16 bits; this file alone is built for
// AVX-512 (BW) and holds nothing else, so no shared inline code takes those
// instructions.
#include <immintrin.h>

#include "platform/lanes/fire_lanes.h"
#include "platform/lanes/fire_paths.h"

namespace fire_paths {
namespace {

struct Avx512 {
    typedef std::uint16_t Vec __attribute__((vector_size(64)));
    static Vec less8(Vec x) { return Vec(_mm512_subs_epu16(__m512i(x), _mm512_set1_epi16(8))); }
    static constexpr int kMaskBits = 1;
    static std::uint64_t equal_lanes(Vec a, Vec b) {
        return _mm512_cmpeq_epi16_mask(__m512i(a), __m512i(b));
    }
    static Vec pair_sum(Vec w) {
        return Vec(_mm512_maddubs_epi16(__m512i(w), _mm512_set1_epi8(1)));
    }
};

}  // namespace

void avx512_step(std::uint8_t* buf) { fire_lanes::fire_step<Avx512>(buf); }

}  // namespace fire_paths
