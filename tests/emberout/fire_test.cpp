// The fire module on its own: palette table, palette port writes, and the
// propagation step against hand-worked cases and the plain reference step.
#include "programs/emberout/fire.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "tests/emberout/fire_reference.h"

namespace {

// A cell is addressed as row * kRow + column. The step treats the buffer as one run of cells and
// knows no row ends.
constexpr int kRow = 320;
constexpr int kSize = fire_test::kFireSize;
constexpr int kBefore = fire_test::kEdgeBefore;
constexpr int kAfter = fire_test::kEdgeAfter;

// Filled by outp below in call order. It outlives each test, so a test that counts writes clears
// it first.
std::vector<std::pair<unsigned, unsigned>> g_port_writes;

}  // namespace

// The fire module's only port access; recorded instead of reaching an adapter.
extern "C" void outp(unsigned short port, unsigned char value) {
    g_port_writes.emplace_back(port, value);
}

namespace {

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};

// FirePal holds three bytes an entry, red first, so entry k starts at 3 * k.
Rgb fire_pal_entry(int k) { return {FirePal[3 * k], FirePal[3 * k + 1], FirePal[3 * k + 2]}; }

// The entries sit on both sides of each bend in the ramps. Red reaches 62 at entry 31 and would be
// 64 at 32, so it is held at 63; green is still 0 at 33 and 2 at 34; blue is 0 at 65 and 2 at 66.
TEST(MakeFirePal, TellingEntries) {
    MakeFirePal();
    const std::pair<int, Rgb> expected[] = {
        {0, {0, 0, 0}},    {1, {2, 0, 0}},     {31, {62, 0, 0}},   {32, {63, 0, 0}},
        {33, {63, 0, 0}},  {34, {63, 2, 0}},   {64, {63, 62, 0}},  {65, {63, 63, 0}},
        {66, {63, 63, 2}}, {96, {63, 63, 62}}, {97, {63, 63, 63}}, {255, {63, 63, 63}},
    };
    for (const auto& [k, rgb] : expected) {
        EXPECT_EQ(fire_pal_entry(k), rgb) << "entry " << k;
    }
}

TEST(MakeFirePal, EveryEntryFollowsTheRamps) {
    MakeFirePal();
    const auto rule = fire_test::fire_palette_rule();
    for (int i = 0; i < 768; ++i) EXPECT_EQ(FirePal[i], rule[i]) << "entry " << i / 3;
}

TEST(SetPalette, WritesIndexZeroOnceThenEveryByteInOrder) {
    std::uint8_t table[768];
    // Neighbouring bytes differ and values go up to 250, so a swapped, skipped or masked byte
    // shows up in the comparison below.
    for (int i = 0; i < 768; ++i) table[i] = static_cast<std::uint8_t>(i * 7 % 251);
    g_port_writes.clear();
    SetPalette(table);

    // One index write and 768 data writes. The DAC moves to the next entry by itself after three
    // data bytes, which is why a single index is enough. ASSERT stops the test here, since the
    // loop below indexes all 769.
    ASSERT_EQ(g_port_writes.size(), 769u);
    EXPECT_EQ(g_port_writes[0], std::make_pair(0x3C8u, 0u));
    for (int i = 0; i < 768; ++i) {
        EXPECT_EQ(g_port_writes[i + 1], std::make_pair(0x3C9u, unsigned{table[i]})) << i;
    }
}

// FireBuf on a block of its own with the three edge cells, all 0.
class FireStepTest : public ::testing::Test {
  protected:
    // FireBuf points past the leading edge cells, so FireBuf[-2] and FireBuf[-1] are still inside
    // block_. The fixture, and block_ with it, is built anew for each test; TearDown drops the
    // pointer before that memory goes.
    void SetUp() override { FireBuf = block_.data() + kBefore; }
    void TearDown() override { FireBuf = nullptr; }

    static std::uint8_t& at(int row, int col) { return FireBuf[row * kRow + col]; }

    // Every non-zero cell as ((row, col), value), edge cells included.
    std::vector<std::pair<std::pair<int, int>, int>> non_zero() const {
        std::vector<std::pair<std::pair<int, int>, int>> cells;
        for (int i = 0; i < kBefore + kSize + kAfter; ++i) {
            if (block_[i] == 0) continue;
            const int offset = i - kBefore;
            // Integer division rounds towards 0 and would put offsets -2 and -1 in row 0, so they
            // get row -1 by hand and show as columns 318 and 319. The cell after the buffer shows
            // as row 206, column 0.
            const int row = offset >= 0 ? offset / kRow : -1;
            cells.push_back({{row, offset - row * kRow}, block_[i]});
        }
        return cells;
    }

    std::vector<std::uint8_t> block_ = std::vector<std::uint8_t>(kBefore + kSize + kAfter, 0);
};

using Cells = std::vector<std::pair<std::pair<int, int>, int>>;

// The lowering has to stop at 0: taking 1 from a cold cell without that check would wrap it to
// 255.
TEST_F(FireStepTest, AllZeroStaysZero) {
    FireStep();
    EXPECT_EQ(non_zero(), Cells{});
}

// Each sum is stored one row above its centre and is read again by the next centre. The first
// centre to touch the hot cell gives 255 / 8 - 1 = 30 at (98, 159); the next adds that 30, (255 +
// 30) / 8 - 1 = 34; then (255 + 34) / 8 - 1 = 35; then 35 / 8 - 1 = 3, and the trail ends.
TEST_F(FireStepTest, SingleHotCellSpreadsUpAndAround) {
    at(100, 160) = 255;
    FireStep();
    const Cells expected = {
        {{98, 159}, 30},  {{98, 160}, 34},  {{98, 161}, 35}, {{98, 162}, 3},
        {{99, 159}, 30},  {{99, 160}, 2},   {{99, 161}, 31}, {{99, 162}, 2},
        {{100, 159}, 30}, {{100, 160}, 34}, {{100, 161}, 3},
    };
    EXPECT_EQ(non_zero(), expected);
}

// The cell after column 319 is column 0 of the next row, so the trail of 30, 34, 35, 3 runs on
// from (98, 319) to (99, 0).
TEST_F(FireStepTest, HeatAtTheRightEdgePassesToTheLeftEdgeARowLower) {
    at(100, 319) = 255;
    FireStep();
    const Cells expected = {
        {{98, 318}, 30},  {{98, 319}, 34},  {{99, 0}, 35},  {{99, 1}, 3},
        {{99, 318}, 30},  {{99, 319}, 2},   {{100, 0}, 31}, {{100, 1}, 2},
        {{100, 318}, 30}, {{100, 319}, 34}, {{101, 0}, 3},
    };
    EXPECT_EQ(non_zero(), expected);
}

// The updated left-hand neighbour enters every sum, so a uniform u falls
// to u - 2, not u - 1.  The first two cells of row 0 and the last of row
// 203 take in edge cells (0 here) and may differ.
TEST_F(FireStepTest, UniformBufferFallsByTwo) {
    // For 100 a settled sum is seven old cells and one new one, 700 + 98 = 798, and 798 / 8 - 1
    // gives 98 again. For 1 and 2 the result stops at 0.
    for (int u : {1, 2, 3, 8, 100, 255}) {
        SCOPED_TRACE(u);
        // This clears the edge cells as well; the step of the round before wrote FireBuf[-1].
        std::fill(block_.begin(), block_.end(), 0);
        std::fill(FireBuf, FireBuf + kSize, static_cast<std::uint8_t>(u));
        FireStep();
        const int fallen = std::max(u - 2, 0);
        for (int i = 0; i < kSize; ++i) {
            // With u = 255 the cold edge makes cell -1 come out at 190, cell 0 at 245 and cell 1
            // at 252; from cell 2 on it is 253. The last centre reads the edge cell after the
            // buffer.
            if (i == 0 || i == 1 || i == 204 * kRow - 1) continue;
            const int expected = i < 204 * kRow ? fallen : u;
            ASSERT_EQ(FireBuf[i], expected) << "row " << i / kRow << " col " << i % kRow;
        }
    }
}

// The hottest cell is at 1 after step 127 and at 0 after step 128.
TEST_F(FireStepTest, FullScreenBurnsOutInExactly128Steps) {
    std::fill(FireBuf, FireBuf + 200 * kRow, 255);
    for (int step = 1; step <= 128; ++step) {
        FireStep();
        const int hottest = *std::max_element(block_.begin(), block_.end());
        ASSERT_EQ(hottest, std::max(255 - 2 * step, 0)) << "after step " << step;
    }
}

TEST_F(FireStepTest, NeverWritesTheLastTwoRowsNorTheOuterEdgeCells) {
    std::mt19937 random(204);
    std::uniform_int_distribution<int> byte(0, 255);
    for (auto& cell : block_) cell = static_cast<std::uint8_t>(byte(random));
    // Rows 204 and 205 and the edge cell behind them are only read. FireBuf[-1] is left out of the
    // checks because the step does write it.
    const std::vector<std::uint8_t> last_rows(FireBuf + 204 * kRow, FireBuf + kSize + kAfter);
    const std::uint8_t first_edge = FireBuf[-2];
    for (int step = 0; step < 3; ++step) FireStep();
    EXPECT_EQ(std::vector<std::uint8_t>(FireBuf + 204 * kRow, FireBuf + kSize + kAfter), last_rows);
    EXPECT_EQ(FireBuf[-2], first_edge);
}

TEST(ClearFire, ClearsTheBufferAndItsEdgeCells) {
    FireBuf = AllocFire();
    ASSERT_NE(FireBuf, nullptr);
    std::fill(FireBuf - kBefore, FireBuf + kSize + kAfter, 0xAA);
    ClearFire();
    EXPECT_TRUE(std::all_of(FireBuf - kBefore, FireBuf + kSize + kAfter,
                            [](std::uint8_t cell) { return cell == 0; }));
    // The allocation starts kBefore cells ahead of FireBuf, so that is the address to free.
    free(FireBuf - kBefore);
    FireBuf = nullptr;
}

// FireStep against the plain reference, bit for bit, edge cells included,
// over buffers that reach the step's different paths: every heat value,
// low values where the lowering to 0 bites, and sparse hot spots.
TEST_F(FireStepTest, MatchesTheReferenceStepOverRandomBuffers) {
    std::mt19937 random(65920);
    const int ranges[][2] = {{0, 255}, {0, 15}, {0, 1}, {250, 255}};
    std::vector<std::uint8_t> expected(block_.size());
    for (int round = 0; round < 40; ++round) {
        // Rounds 0 to 3 of each eight fill every cell from one of the four ranges, and rounds 4 to
        // 7 take the same ranges with about one cell in fifty lit.
        const auto [low, high] = ranges[round % 4];
        std::uniform_int_distribution<int> value(low, high);
        std::bernoulli_distribution sparse(round % 8 < 4 ? 1.0 : 0.02);
        for (auto& cell : block_) {
            cell = static_cast<std::uint8_t>(sparse(random) ? value(random) : 0);
        }
        expected = block_;
        for (int step = 0; step < 12; ++step) {
            fire_test::reference_fire_step(expected.data() + kBefore);
            FireStep();
            ASSERT_EQ(block_, expected) << "round " << round << ", step " << step + 1;
        }
    }
}

// A whole burn-out, from a picture-like buffer to nothing.
TEST_F(FireStepTest, MatchesTheReferenceStepOverAWholeBurnOut) {
    std::mt19937 random(13);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int i = 0; i < 200 * kRow; ++i) {
        // The noise changes only the low four bits of the gradient, so the value stays within a
        // byte. Rows 200 to 205 stay 0.
        FireBuf[i] = static_cast<std::uint8_t>((i / kRow + i % kRow) % 256 ^ byte(random) % 16);
    }
    std::vector<std::uint8_t> expected = block_;
    for (int step = 1; step <= 300; ++step) {
        fire_test::reference_fire_step(expected.data() + kBefore);
        FireStep();
        ASSERT_EQ(block_, expected) << "step " << step;
    }
    // The list takes in the edge cells, so FireBuf[-1] must have cooled to 0 too.
    EXPECT_EQ(non_zero(), Cells{});
}

}  // namespace
