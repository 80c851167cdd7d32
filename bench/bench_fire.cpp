// FireStep against the plain reference step, on the same kind of buffer:
// a picture-like pattern in rows 0 to 199, refreshed before every step so
// that neither side times a buffer that has burnt out.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "fire.h"
#include "fire_reference.h"

namespace {

constexpr int kSize = 65920;
constexpr int kScreen = 64000;

// Two edge cells before the buffer, one after, as AllocFire lays it out.
struct FireBlock {
    FireBlock() : cells(2 + kSize + 1, 0), picture(kScreen) {
        for (int i = 0; i < kScreen; ++i) {
            picture[i] = static_cast<std::uint8_t>((i / 320) * 3 + (i % 320) * 5 + (i * 7919 >> 5));
        }
    }
    std::uint8_t* buf() { return cells.data() + 2; }
    void refill() { std::memcpy(buf(), picture.data(), kScreen); }

    std::vector<std::uint8_t> cells;
    std::vector<std::uint8_t> picture;
};

void BM_FireStep(benchmark::State& state) {
    FireBlock block;
    FireBuf = block.buf();
    for (auto _ : state) {
        block.refill();
        FireStep();
        benchmark::DoNotOptimize(block.cells.data());
        benchmark::ClobberMemory();
    }
    FireBuf = nullptr;
}

void BM_ReferenceFireStep(benchmark::State& state) {
    FireBlock block;
    for (auto _ : state) {
        block.refill();
        fire_test::reference_fire_step(block.buf());
        benchmark::DoNotOptimize(block.cells.data());
        benchmark::ClobberMemory();
    }
}

// The refill alone, to subtract from both.
void BM_Refill(benchmark::State& state) {
    FireBlock block;
    for (auto _ : state) {
        block.refill();
        benchmark::DoNotOptimize(block.cells.data());
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_FireStep);
BENCHMARK(BM_ReferenceFireStep);
BENCHMARK(BM_Refill);

}  // namespace

// The fire module writes the palette through outp; nothing here calls it.
extern "C" void outp(unsigned short, unsigned char) {}

BENCHMARK_MAIN();
