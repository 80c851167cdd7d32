// The fire step's paths on x86-64: the plain step of the program's own
// source, the baseline SSE2 lanes every x86-64 processor has, and AVX2 and
// AVX-512 where the processor has them.
#include <emmintrin.h>

#include "platform/lanes/fire_lanes.h"
#include "platform/lanes/fire_paths.h"

namespace fire_paths {
namespace {

// The baseline: SSE2 has no byte-pair sum, so the pair is added by hand.
struct Sse2 {
    typedef std::uint16_t Vec __attribute__((vector_size(16)));
    static Vec less8(Vec x) { return Vec(_mm_subs_epu16(__m128i(x), _mm_set1_epi16(8))); }
    static constexpr int kMaskBits = 2;
    static std::uint64_t equal_lanes(Vec a, Vec b) {
        return static_cast<std::uint32_t>(
            _mm_movemask_epi8(_mm_cmpeq_epi16(__m128i(a), __m128i(b))));
    }
    static Vec pair_sum(Vec w) { return (w & 0xff) + (w >> 8); }
    template <int k>
    static Vec shift_in(Vec before, Vec v) {
        return Vec(_mm_or_si128(_mm_slli_si128(__m128i(v), 2 * k),
                                _mm_srli_si128(__m128i(before), 16 - 2 * k)));
    }
};

void sse2_step(std::uint8_t* buf) { fire_lanes::fire_step<Sse2>(buf); }

}  // namespace

std::span<const Path> all() {
    static const Path paths[] = {
        {"plain", plain_step, true},
        {"sse2", sse2_step, true},
        {"avx2", avx2_step, (__builtin_cpu_init(), __builtin_cpu_supports("avx2") != 0)},
        {"avx512", avx512_step, __builtin_cpu_supports("avx512bw") != 0},
    };
    return paths;
}

}  // namespace fire_paths
