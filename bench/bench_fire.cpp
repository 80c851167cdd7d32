// FireStep against the plain reference step, on the same buffer, restored
// before every step so that neither side times a buffer that has burnt
// out: a picture-like pattern in rows 0 to 199 (argument 0), or that
// pattern after the given number of steps, when much of it is embers.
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
class FireBlock {
  public:
    explicit FireBlock(int burnt_steps) : cells_(2 + kSize + 1, 0) {
        for (int i = 0; i < kScreen; ++i) {
            buf()[i] = static_cast<std::uint8_t>((i / 320) * 3 + (i % 320) * 5 + (i * 7919 >> 5));
        }
        for (int step = 0; step < burnt_steps; ++step) fire_test::reference_fire_step(buf());
        start_ = cells_;
    }
    std::uint8_t* buf() { return cells_.data() + 2; }
    void refill() { std::memcpy(cells_.data(), start_.data(), cells_.size()); }

  private:
    std::vector<std::uint8_t> cells_;
    std::vector<std::uint8_t> start_;
};

void BM_FireStep(benchmark::State& state) {
    FireBlock block(static_cast<int>(state.range(0)));
    FireBuf = block.buf();
    for (auto _ : state) {
        block.refill();
        FireStep();
        benchmark::DoNotOptimize(block.buf());
        benchmark::ClobberMemory();
    }
    FireBuf = nullptr;
}

void BM_ReferenceFireStep(benchmark::State& state) {
    FireBlock block(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        block.refill();
        fire_test::reference_fire_step(block.buf());
        benchmark::DoNotOptimize(block.buf());
        benchmark::ClobberMemory();
    }
}

// The refill alone, to subtract from both.
void BM_Refill(benchmark::State& state) {
    FireBlock block(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        block.refill();
        benchmark::DoNotOptimize(block.buf());
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_FireStep)->Arg(0)->Arg(40)->Arg(100);
BENCHMARK(BM_ReferenceFireStep)->Arg(0)->Arg(40)->Arg(100);
BENCHMARK(BM_Refill)->Arg(0);

}  // namespace

// The fire module writes the palette through outp; nothing here calls it.
extern "C" void outp(unsigned short, unsigned char) {}

BENCHMARK_MAIN();
