// The monitor's CPU drawing of one changed frame: palette entries to
// scaled dots at the default window size and at 1600x1200, plain and with
// scanlines, into a surface-like buffer wider than the picture.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <vector>

#include "lib/render/display_layout.h"
#include "lib/render/sharp_scaler.h"

namespace {

void BM_ScaleFrame(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    const bool scanlines = state.range(2) != 0;
    const vga::DisplayLayout layout = vga::fit(w, h, 320, 200, vga::Aspect::FourThree);
    vga::SharpScaler scaler(layout, 320, 200, scanlines);
    std::vector<std::uint8_t> index(320 * 200);
    for (std::size_t i = 0; i < index.size(); ++i)
        index[i] = static_cast<std::uint8_t>(i * 7 + i / 320);
    std::array<std::uint32_t, 256> palette;
    for (int i = 0; i < 256; ++i) palette[i] = static_cast<std::uint32_t>(i * 0x010203) & 0xFFFFFF;
    const int pitch = w + 64;
    std::vector<std::uint32_t> surface(static_cast<std::size_t>(pitch) * h);
    for (auto _ : state) {
        scaler.scale(index.data(), palette, surface.data(), pitch);
        benchmark::DoNotOptimize(surface.data());
        benchmark::ClobberMemory();
        ++palette[1];  // a new frame's palette
    }
}

BENCHMARK(BM_ScaleFrame)
    ->ArgNames({"w", "h", "crt"})
    ->Args({960, 720, 0})
    ->Args({960, 720, 1})
    ->Args({1600, 1200, 0})
    ->Args({1600, 1200, 1})
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
