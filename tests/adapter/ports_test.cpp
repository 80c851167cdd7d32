// The card's ports and BIOS as one program drives them.
#include <gtest/gtest.h>

#include <algorithm>

#include "adapter/frame_stream.h"
#include "tests/adapter/machine_fixture.h"

namespace vga::test {
namespace {

using PortsTest = MachineTest;

TEST_F(PortsTest, DacWritesAutoIncrementAndWrapAndKeepSixBits) {
    machine_.out(0x3C8, 254);
    // Nine writes make three triplets, for entries 254, 255 and 0. Of the first, 7Fh and FFh
    // become 63 and 40h becomes 0.
    for (std::uint8_t v : {0x7F, 0x40, 0xFF, 1, 2, 3, 10, 20, 30}) machine_.out(0x3C9, v);
    EXPECT_EQ(entry(254), (Rgb{63, 0, 63}));
    EXPECT_EQ(entry(255), (Rgb{1, 2, 3}));
    EXPECT_EQ(entry(0), (Rgb{10, 20, 30}));  // 255 wrapped to 0
    EXPECT_EQ(machine_.in(0x3C8), 1);
}

TEST_F(PortsTest, HalfWrittenTripletIsDroppedByANewIndex) {
    // No mode is set here, so the test compares with what the entry held rather than with a known
    // default.
    const auto before = entry(7);
    machine_.out(0x3C8, 7);
    machine_.out(0x3C9, 5);
    machine_.out(0x3C9, 6);
    EXPECT_EQ(entry(7), before);  // nothing shows before the blue
    // The new index also restarts the component count. Otherwise the 1 written next would count as
    // a blue and complete a triplet.
    machine_.out(0x3C8, 9);
    machine_.out(0x3C9, 1);
    machine_.out(0x3C9, 2);
    machine_.out(0x3C9, 3);
    EXPECT_EQ(entry(7), before);
    EXPECT_EQ(entry(9), (Rgb{1, 2, 3}));
}

TEST_F(PortsTest, DacReadsBackThroughTheReadIndex) {
    machine_.out(0x3C8, 200);
    for (std::uint8_t v : {11, 12, 13, 14, 15, 16}) machine_.out(0x3C9, v);
    EXPECT_EQ(machine_.in(0x3C7), 0);  // state after a write index
    machine_.out(0x3C7, 200);
    // Port 3C7h reads 3 after a read index and 0 after a write index.
    EXPECT_EQ(machine_.in(0x3C7), 3);
    std::vector<int> read;
    // Six reads cross from entry 200 into 201 without a new index.
    for (int i = 0; i < 6; ++i) read.push_back(machine_.in(0x3C9));
    EXPECT_EQ(read, (std::vector<int>{11, 12, 13, 14, 15, 16}));
}

TEST_F(PortsTest, ModeSetsClearMemoryAndLoadDefaultPalettes) {
    std::uint8_t* mem = adapter_.state().memory;
    // Memory and the pel mask are spoiled first, so that the checks below prove the mode set
    // restores both.
    std::fill(mem, mem + kGraphicsBytes, 0xAB);
    machine_.out(0x3C6, 0x0F);
    set_mode(0x0013);
    EXPECT_EQ(adapter_.state().mode, kModeGraphics);
    EXPECT_TRUE(std::all_of(mem, mem + kGraphicsBytes, [](auto b) { return b == 0; }));
    EXPECT_EQ(adapter_.state().pel_mask, 0xFF);
    EXPECT_EQ(entry(6), (Rgb{42, 21, 0}));
    EXPECT_EQ(entry(31), (Rgb{63, 63, 63}));
    EXPECT_EQ(entry(40), (Rgb{63, 0, 0}));
    EXPECT_EQ(entry(255), (Rgb{0, 0, 0}));

    // Bit 7 keeps memory.
    mem[123] = 9;
    // 93h is mode 13h with bit 7 set, and the state still records plain graphics mode.
    set_mode(0x0093);
    EXPECT_EQ(mem[123], 9);
    EXPECT_EQ(adapter_.state().mode, kModeGraphics);

    set_mode(0x0003);
    EXPECT_EQ(adapter_.state().mode, kModeText);
    const std::uint16_t* text = text_cells(adapter_.state());
    // 0720h is a space with attribute 07h, grey on black.
    EXPECT_TRUE(std::all_of(text, text + kTextCells, [](auto c) { return c == 0x0720; }));
    EXPECT_EQ(entry(20), (Rgb{42, 21, 0}));  // text colour 6, brown
    EXPECT_EQ(entry(63), (Rgb{63, 63, 63}));
    EXPECT_EQ(entry(56), (Rgb{21, 21, 21}));
}

TEST_F(PortsTest, OnlyTheSetModeFunctionAndKnownModesChangeTheMode) {
    set_mode(0x0013);
    set_mode(0x0112);  // AH=1: another function
    set_mode(0x0012);  // a mode this card does not emulate
    EXPECT_EQ(adapter_.state().mode, kModeGraphics);
    // The mode the BIOS reports must stay as well, not just the adapter's own state.
    EXPECT_EQ(bios({.ax = 0x0F00}).ax & 0xFF, 0x13);
}

// Reads of 3DAh alternate between clear and set, starting clear, and a frame is counted when a
// read finds the bit set. A polling loop therefore ends without real time passing.
TEST_F(PortsTest, VirtualRetraceAlternatesSoEachWaitCostsOneFrame) {
    // Full wait: poll while the bit is set, then while it is clear.
    for (int wait = 1; wait <= 3; ++wait) {
        int reads = 0;
        while (machine_.in(0x3DA) & 8) ++reads;
        // The loop counts only reads that keep it going, so the read that ended it is added here.
        // A full wait is one clear read and one set read.
        ++reads;
        while (!(machine_.in(0x3DA) & 8)) ++reads;
        ++reads;
        EXPECT_EQ(frame_count(adapter_.state()), static_cast<std::uint64_t>(wait));
        EXPECT_EQ(reads, 2);
    }
    // Short wait: poll while clear.
    while (!(machine_.in(0x3DA) & 8)) {
    }
    // The last full wait ended on a set read, so this one sees clear, then set, and adds one
    // frame.
    EXPECT_EQ(frame_count(adapter_.state()), 4u);
}

TEST_F(PortsTest, AFrameIsTheScreenAsTheRetraceBeganIt) {
    set_mode(0x0013);
    machine_.out(0x3C8, 1);
    for (std::uint8_t v : {1, 2, 3}) machine_.out(0x3C9, v);
    adapter_.state().memory[5] = 1;
    machine_.in(0x3DA);
    machine_.in(0x3DA);              // retrace 1 begins
    adapter_.state().memory[5] = 2;  // shows from the next frame on
    const Frame now = snapshot(adapter_.state());
    const SharedState& s = adapter_.state();
    // A finished frame is kept in the ring at its number modulo the slot count.
    const Frame& first = s.ring[1 % kRingSlots].frame;
    EXPECT_EQ(first.number, 1u);
    // The ring holds a copy from the start of the retrace, so the later write of 2 shows only in
    // the fresh snapshot.
    EXPECT_EQ(first.pixels[5], 1);
    EXPECT_EQ(first.dac[3], 1);
    EXPECT_EQ(now.pixels[5], 2);
    EXPECT_FALSE(now == first);
}

TEST_F(PortsTest, TraceSeesEveryAccessInOrder) {
    std::vector<std::string> trace;
    machine_.set_trace([&](const PortAccess& a) {
        trace.push_back((a.write ? "out " : "in ") + std::to_string(a.port) + " " +
                        std::to_string(a.value));
    });
    machine_.out(0x3C8, 4);
    machine_.in(0x3DA);
    machine_.in(0x3DA);
    // Ports are traced in decimal: 968 is 3C8h and 986 is 3DAh. The second status read gives 9,
    // the retrace bit 8 together with bit 0.
    EXPECT_EQ(trace, (std::vector<std::string>{"out 968 4", "in 986 0", "in 986 9"}));
}

TEST(Expand, SixBitComponentsFillEightBits) {
    // The values fit a shift left by two with the top two bits repeated below: 45 gives 180 + 2 =
    // 182, and 63 reaches the full 255.
    const std::pair<int, int> cases[] = {{0, 0}, {1, 4}, {16, 65}, {32, 130}, {45, 182}, {63, 255}};
    for (auto [c, want] : cases) EXPECT_EQ(expand6(static_cast<std::uint8_t>(c)), want) << c;
}

}  // namespace
}  // namespace vga::test
