// The web page's change encoder on one frame of each kind a show has: one
// equal to the frame before, a fade step (palette only), a rising fire step
// (every byte, predicted by the row below) and a picture drawn in a few
// rows.  Each case cycles through a prepared run of frames, so that the
// encoder always compares against the frame before.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "frontends/web/change_stream.h"

namespace {

constexpr int kRunLength = 16;

vga::Frame picture(std::uint32_t seed) {
    vga::Frame frame;
    frame.mode = vga::kModeGraphics;
    for (int i = 0; i < vga::kDacBytes; ++i) frame.dac[i] = static_cast<std::uint8_t>(i & 63);
    for (int i = 0; i < vga::kPixelBytes; ++i) {
        seed = seed * 1664525u + 1013904223u;
        frame.pixels[i] = static_cast<std::uint8_t>(seed >> 24);
    }
    return frame;
}

std::vector<vga::Frame> run_of(int kind) {
    std::vector<vga::Frame> run = {picture(1)};
    for (int k = 1; k < kRunLength; ++k) {
        vga::Frame next = run.back();
        if (kind == 1) {  // fade step
            for (auto& c : next.dac) c = static_cast<std::uint8_t>(c > 0 ? c - 1 : 63);
        } else if (kind == 2) {  // rising fire: one row up, a little cooler
            for (int i = 0; i + vga::kWidth < vga::kPixelBytes; ++i)
                next.pixels[i] =
                    static_cast<std::uint8_t>(run.back().pixels[i + vga::kWidth] - (i & 1));
        } else if (kind == 3) {  // ten rows drawn
            for (int i = 0; i < 10 * vga::kWidth; ++i)
                next.pixels[(k * 10 * vga::kWidth + i) % vga::kPixelBytes] ^= 0x55;
        }
        run.push_back(next);
    }
    return run;
}

void BM_ChangeStreamFrame(benchmark::State& state, int kind) {
    const std::vector<vga::Frame> run = run_of(kind);
    vga::web::ChangeEncoder encoder;
    std::vector<std::uint8_t> out;
    encoder.add(run[0], out);
    std::size_t at = 1;
    for (auto _ : state) {
        out.clear();
        encoder.add(run[at], out);
        benchmark::DoNotOptimize(out.data());
        at = at + 1 < run.size() ? at + 1 : 1;  // frame 0 again would be no step
    }
}

BENCHMARK_CAPTURE(BM_ChangeStreamFrame, unchanged, 0);
BENCHMARK_CAPTURE(BM_ChangeStreamFrame, fade, 1);
BENCHMARK_CAPTURE(BM_ChangeStreamFrame, fire, 2);
BENCHMARK_CAPTURE(BM_ChangeStreamFrame, rows, 3);

}  // namespace

BENCHMARK_MAIN();
