// Every fire step this host has, each forced, against the plain reference
// step, bit for bit, edge cells included, over buffers that reach the
// vector paths' guesses, checks and repairs in different ways.
#include "platform/lanes/fire_paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "programs/emberout/fire.h"
#include "tests/emberout/fire_reference.h"

// The fire module's palette writes; nothing here makes them.
extern "C" void outp(unsigned short, unsigned char) {}

namespace fire_paths {
void PrintTo(const Path& path, std::ostream* out) { *out << path.name; }
}  // namespace fire_paths

namespace {

constexpr int kBefore = fire_test::kEdgeBefore;
constexpr int kScreen = 64000;
using Block = std::vector<std::uint8_t>;  // edge cells, buffer, edge cell

Block empty_block() { return Block(kBefore + fire_test::kFireSize + fire_test::kEdgeAfter, 0); }

// Every cell, edge cells too, drawn from [low, high]; a cell is 0 with
// probability 1 - density.
Block random_block(unsigned seed, int low, int high, double density) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> value(low, high);
    std::bernoulli_distribution lit(density);
    Block block = empty_block();
    for (auto& cell : block) cell = static_cast<std::uint8_t>(lit(random) ? value(random) : 0);
    return block;
}

Block screen_block(const std::function<std::uint8_t(int)>& pixel) {
    Block block = empty_block();
    for (int i = 0; i < kScreen; ++i) block[kBefore + i] = pixel(i);
    return block;
}

// The pixels of a picture file: after a 128-byte header and 768 palette bytes.
Block sample_block(const std::string& name) {
    const std::string path = std::string(SAMPLES_DIR) + "/" + name;
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(bytes.size(), 64896u) << path;
    Block block = empty_block();
    for (std::size_t i = 896; i < bytes.size(); ++i) {
        block[kBefore + i - 896] = static_cast<std::uint8_t>(bytes[i]);
    }
    return block;
}

struct Burn {
    std::string name;
    std::function<Block()> start;
    int steps;
};

std::vector<Burn> burns() {
    std::vector<Burn> list = {
        {"random bytes", [] { return random_block(1, 0, 255, 1.0); }, 8},
        {"random embers 0..15", [] { return random_block(2, 0, 15, 1.0); }, 8},
        {"random 0 and 1", [] { return random_block(3, 0, 1, 1.0); }, 4},
        {"sparse hot spots", [] { return random_block(4, 200, 255, 0.02); }, 40},
        {"values 248..255", [] { return random_block(5, 248, 255, 1.0); }, 8},
        {"all 255", [] { return screen_block([](int) { return 255; }); }, 130},
        {"gradient with noise, burnt out",
         [] {
             std::mt19937 random(6);
             return screen_block([&](int i) {
                 return static_cast<std::uint8_t>(((i / 320 + i % 320) % 256) ^ (random() % 16));
             });
         },
         300},
    };
    for (const char* sample :
         {"sunset.img", "fresh-flower.img", "water-drop.img", "yellow-flower.img"}) {
        list.push_back({sample, [sample] { return sample_block(sample); }, 200});
    }
    return list;
}

// "" when the blocks agree, else where they first differ, as a buffer offset.
std::string first_difference(const Block& actual, const Block& expected) {
    for (std::size_t i = 0; i < actual.size(); ++i) {
        if (actual[i] != expected[i]) {
            return "cell " + std::to_string(static_cast<int>(i) - kBefore) + ": " +
                   std::to_string(actual[i]) + " instead of " + std::to_string(expected[i]);
        }
    }
    return "";
}

class FirePathTest : public ::testing::TestWithParam<fire_paths::Path> {};

TEST_P(FirePathTest, MatchesTheReferenceStepEveryStep) {
    const fire_paths::Path& path = GetParam();
    if (!path.usable) GTEST_SKIP() << path.name << " needs instructions this processor lacks";
    for (const Burn& burn : burns()) {
        SCOPED_TRACE(burn.name);
        Block expected = burn.start();
        Block actual = expected;
        for (int step = 1; step <= burn.steps; ++step) {
            fire_test::reference_fire_step(expected.data() + kBefore);
            path.step(actual.data() + kBefore);
            ASSERT_EQ(first_difference(actual, expected), "") << "step " << step;
        }
    }
}

// The vector paths take a few targets one at a time until their stores
// are aligned, so where the buffer lies moves the seam between the two.
TEST_P(FirePathTest, MatchesTheReferenceWhereverTheBufferLies) {
    const fire_paths::Path& path = GetParam();
    if (!path.usable) GTEST_SKIP() << path.name << " needs instructions this processor lacks";
    const Block start = random_block(7, 0, 255, 1.0);
    Block expected = start;
    fire_test::reference_fire_step(expected.data() + kBefore);
    constexpr std::size_t kAlign = 64;
    std::vector<std::uint8_t> room(start.size() + 2 * kAlign);
    for (std::size_t shift = 0; shift < kAlign; ++shift) {
        SCOPED_TRACE("buffer at " + std::to_string(shift) + " past a 64-byte boundary");
        const auto base = reinterpret_cast<std::uintptr_t>(room.data()) + kBefore;
        std::uint8_t* at = room.data() + (kAlign - base % kAlign) + shift;
        std::copy(start.begin(), start.end(), at);
        path.step(at + kBefore);
        ASSERT_EQ(first_difference(Block(at, at + start.size()), expected), "");
    }
}

INSTANTIATE_TEST_SUITE_P(EveryPath, FirePathTest,
                         ::testing::ValuesIn(fire_paths::all().begin(), fire_paths::all().end()),
                         [](const auto& info) { return std::string(info.param.name); });

// The plain path steps FireBuf and must leave it as it found it.
TEST(FirePaths, PlainPathLeavesFireBufAlone) {
    Block block = empty_block();
    UBYTE marker = 0;
    FireBuf = &marker;
    fire_paths::all().front().step(block.data() + kBefore);
    EXPECT_EQ(FireBuf, &marker);
    FireBuf = nullptr;
}

}  // namespace
