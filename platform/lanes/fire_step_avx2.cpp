// The fire step with 16 lanes of 16 bits; this file alone is built for AVX2
// and holds nothing else, so no shared inline code takes those instructions.
#include <immintrin.h>

#include "platform/lanes/fire_lanes.h"
#include "platform/lanes/fire_paths.h"

namespace fire_paths {
namespace {

struct Avx2 {
    typedef std::uint16_t Vec __attribute__((vector_size(32)));
    static Vec less8(Vec x) { return Vec(_mm256_subs_epu16(__m256i(x), _mm256_set1_epi16(8))); }
    static constexpr int kMaskBits = 2;
    static std::uint64_t equal_lanes(Vec a, Vec b) {
        return static_cast<std::uint32_t>(
            _mm256_movemask_epi8(_mm256_cmpeq_epi16(__m256i(a), __m256i(b))));
    }
    static Vec pair_sum(Vec w) {
        return Vec(_mm256_maddubs_epi16(__m256i(w), _mm256_set1_epi8(1)));
    }
};

}  // namespace

void avx2_step(std::uint8_t* buf) { fire_lanes::fire_step<Avx2>(buf); }

}  // namespace fire_paths
