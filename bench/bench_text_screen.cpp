// A text screen drawn as every target draws it: the indexed picture at the
// screen's own 720x400, at 320x200 (the unscaled recordings and `vga shot`)
// and at 640x480 (a GIF at --scale 2), and the monitor's XRGB picture.
#include <benchmark/benchmark.h>

#include "lib/render/indexed_screen.h"
#include "lib/render/screen_picture.h"
#include "tests/support/test_frames.h"

namespace {

void BM_IndexedTextScreen(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    vga::Frame frame = vga::testing::text_frame();
    int cell = 0;
    for (auto _ : state) {
        frame.text[cell++ % vga::kTextCells] ^= 1;  // a new frame
        benchmark::DoNotOptimize(vga::render(frame, w, h).index.data());
    }
}

BENCHMARK(BM_IndexedTextScreen)
    ->ArgNames({"w", "h"})
    ->Args({720, 400})
    ->Args({320, 200})
    ->Args({640, 480})
    ->Unit(benchmark::kMicrosecond);

void BM_TextScreenPicture(benchmark::State& state) {
    vga::Frame frame = vga::testing::text_frame();
    int cell = 0;
    for (auto _ : state) {
        frame.text[cell++ % vga::kTextCells] ^= 1;
        benchmark::DoNotOptimize(vga::screen_picture(frame).xrgb.data());
    }
}

BENCHMARK(BM_TextScreenPicture)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
