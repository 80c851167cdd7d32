// Every fire step this host has (FireStep's paths, each forced) against the
// plain reference step, on the same buffers, restored before every step so
// that nothing times a buffer that has burnt out.  After the usual report,
// a table of medians less the restoring, and each path's multiple of the
// reference.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/lanes/fire_paths.h"
#include "tests/emberout/fire_reference.h"

namespace {

constexpr int kSize = 65920;
constexpr int kScreen = 64000;

struct BufferCase {
    const char* name;
    int burnt_steps;  // reference steps taken from the start before timing
    bool all_hot;     // every screen cell 255 instead of the picture-like pattern
};

const BufferCase kCases[] = {
    {"picture", 0, false},
    {"picture+40", 40, false},
    {"picture+100", 100, false},
    {"all-255", 0, true},
};

// Two edge cells before the buffer, one after, as AllocFire lays it out.
class FireBlock {
  public:
    explicit FireBlock(const BufferCase& c) : cells_(2 + kSize + 1, 0) {
        for (int i = 0; i < kScreen; ++i) {
            buf()[i] =
                c.all_hot
                    ? 255
                    : static_cast<std::uint8_t>((i / 320) * 3 + (i % 320) * 5 + (i * 7919 >> 5));
        }
        for (int step = 0; step < c.burnt_steps; ++step) fire_test::reference_fire_step(buf());
        start_ = cells_;
    }
    std::uint8_t* buf() { return cells_.data() + 2; }
    void refill() { std::memcpy(cells_.data(), start_.data(), cells_.size()); }

  private:
    std::vector<std::uint8_t> cells_;
    std::vector<std::uint8_t> start_;
};

void time_step(benchmark::State& state, const BufferCase& c, void (*step)(std::uint8_t*)) {
    FireBlock block(c);
    for (auto _ : state) {
        block.refill();
        if (step != nullptr) step(block.buf());
        benchmark::DoNotOptimize(block.buf());
        benchmark::ClobberMemory();
    }
}

// Keeps the median of each benchmark, by name, while the console shows all.
class MedianTable : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.aggregate_name == "median") {
                medians_[run.run_name.function_name] = run.GetAdjustedRealTime();
            }
        }
    }

    void print(const std::vector<std::string>& paths) const {
        std::printf(
            "\nmedian µs a step, less the refill (%.2f µs); × = multiple of the reference\n",
            at("refill"));
        std::printf("%-12s %10s", "case", "reference");
        for (const auto& path : paths) std::printf(" %16s", path.c_str());
        std::printf("\n");
        for (const BufferCase& c : kCases) {
            const double reference = at(std::string("reference/") + c.name) - at("refill");
            std::printf("%-12s %10.1f", c.name, reference);
            for (const auto& path : paths) {
                const double t = at(path + "/" + c.name) - at("refill");
                std::printf(" %8.1f (%5.1f×)", t, reference / t);
            }
            std::printf("\n");
        }
    }

  private:
    double at(const std::string& name) const {
        const auto found = medians_.find(name);
        return found == medians_.end() ? 0.0 : found->second / 1000.0;  // ns to µs
    }
    std::map<std::string, double> medians_;
};

}  // namespace

// The fire module writes the palette through outp; nothing here calls it.
extern "C" void outp(unsigned short, unsigned char) {}

int main(int argc, char** argv) {
    std::vector<std::string> paths;
    auto add = [](const std::string& name, const BufferCase& c, void (*step)(std::uint8_t*)) {
        benchmark::RegisterBenchmark(name.c_str(), time_step, c, step)
            ->MinTime(0.05)
            ->Repetitions(9)
            ->ReportAggregatesOnly(true);
    };
    add("refill", kCases[0], nullptr);
    for (const BufferCase& c : kCases) {
        add(std::string("reference/") + c.name, c, fire_test::reference_fire_step);
    }
    for (const auto& path : fire_paths::all()) {
        if (!path.usable) continue;
        paths.emplace_back(path.name);
        for (const BufferCase& c : kCases) add(paths.back() + "/" + c.name, c, path.step);
    }
    // Repetitions of all benchmarks interleaved, so that a busy moment of
    // the machine does not land on one path alone; a flag given overrides.
    std::vector<char*> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    MedianTable table;
    benchmark::RunSpecifiedBenchmarks(&table);
    table.print(paths);
    benchmark::Shutdown();
    return 0;
}
