// The DAC's one address register and one component counter, shared by reads
// and writes, and the state a mode set leaves.  Expected values are what the
// reference PC measured, except where the card's documented behaviour is kept.
#include <gtest/gtest.h>

#include <cstring>

#include "adapter/frame_stream.h"
#include "tests/adapter/machine_fixture.h"

namespace vga::test {
namespace {

using DacTest = MachineTest;

TEST_F(DacTest, AReadIndexLoadsItsEntryAndMovesTheAddressOn) {
    set_mode(0x13);
    const std::pair<int, int> cases[] = {{40, 41}, {0, 1}, {255, 0}};
    for (auto [index, address] : cases) {
        machine_.out(0x3C7, static_cast<std::uint8_t>(index));
        EXPECT_EQ(machine_.in(0x3C8), address) << index;
        EXPECT_EQ(machine_.in(0x3C7), 3) << index;
    }
    // Each third read loads the next entry, so the address runs one ahead.
    machine_.out(0x3C7, 40);
    for (int i = 0; i < 3; ++i) machine_.in(0x3C9);
    EXPECT_EQ(machine_.in(0x3C8), 42);
    machine_.out(0x3C8, 77);
    EXPECT_EQ(machine_.in(0x3C8), 77);
    EXPECT_EQ(machine_.in(0x3C7), 0);
}

TEST_F(DacTest, WritesAfterAReadIndexGoWhereTheAddressPoints) {
    set_mode(0x13);
    machine_.out(0x3C8, 100);
    machine_.out(0x3C7, 30);
    for (std::uint8_t v : {1, 2, 3}) machine_.out(0x3C9, v);
    EXPECT_EQ(entry(31), (Rgb{1, 2, 3}));
    EXPECT_EQ(entry(30), (Rgb{56, 56, 56}));   // the mode's default
    EXPECT_EQ(entry(100), (Rgb{45, 63, 63}));  // the write index was replaced
}

TEST_F(DacTest, ReadsAndWritesCountComponentsTogether) {
    set_mode(0x13);
    machine_.out(0x3C7, 12);
    EXPECT_EQ(machine_.in(0x3C9), 63);  // red of 12; green comes next
    machine_.out(0x3C9, 50);
    machine_.out(0x3C9, 51);  // completes a triplet: red read ahead, green, blue
    EXPECT_EQ(entry(13), (Rgb{63, 50, 51}));
    machine_.out(0x3C9, 52);
    EXPECT_EQ(entry(14), (Rgb{63, 63, 21}));  // held until its blue
    machine_.out(0x3C9, 53);
    machine_.out(0x3C9, 54);
    EXPECT_EQ(entry(14), (Rgb{52, 53, 54}));
}

TEST_F(DacTest, AReadIndexDropsAHalfWrittenTriplet) {
    set_mode(0x13);
    machine_.out(0x3C8, 20);
    machine_.out(0x3C9, 1);
    machine_.out(0x3C7, 20);
    EXPECT_EQ(machine_.in(0x3C9), 14);
    EXPECT_EQ(entry(20), (Rgb{14, 14, 14}));
}

TEST_F(DacTest, ModeSetsLoadThroughTheWritePortAndMode3KeepsTheUpperEntries) {
    set_entry(100, {1, 2, 3});
    set_entry(255, {4, 5, 6});
    machine_.out(0x3C7, 9);
    machine_.out(0x3C9, 7);  // a half triplet, dropped by the mode set
    set_mode(0x03);
    EXPECT_EQ(machine_.in(0x3C7), 0);
    EXPECT_EQ(machine_.in(0x3C8), 64);  // after the 64 entries it loads
    EXPECT_EQ(entry(100), (Rgb{1, 2, 3}));
    EXPECT_EQ(entry(255), (Rgb{4, 5, 6}));
    EXPECT_EQ(entry(20), (Rgb{42, 21, 0}));
    for (std::uint8_t v : {7, 8, 9}) machine_.out(0x3C9, v);
    EXPECT_EQ(entry(64), (Rgb{7, 8, 9}));

    // What a text screen shows holds entries 0 to 63 only.
    const Frame text = snapshot(adapter_.state());
    EXPECT_EQ(text.dac[3 * 20], 42);
    EXPECT_EQ(text.dac[3 * 100], 0);

    machine_.out(0x3C7, 9);
    set_mode(0x13);
    EXPECT_EQ(machine_.in(0x3C7), 0);
    EXPECT_EQ(machine_.in(0x3C8), 0);  // 256 entries: back round to 0
    EXPECT_EQ(entry(100), (Rgb{45, 63, 63}));
    EXPECT_EQ(snapshot(adapter_.state()).dac[3 * 100], 45);
}

TEST_F(DacTest, ACorruptComponentCounterStaysInsideTheTriplet) {
    const std::uint8_t latch[3] = {1, 2, 3};
    std::memcpy(adapter_.state().dac_latch, latch, 3);
    adapter_.state().dac_component = 200;  // as a damaged state file could hold
    EXPECT_EQ(machine_.in(0x3C9), 3);
    EXPECT_EQ(adapter_.state().dac_component, 0);
    adapter_.state().dac_component = 201;
    machine_.out(0x3C9, 9);
    EXPECT_EQ(adapter_.state().dac_component, 0);
}

}  // namespace
}  // namespace vga::test
