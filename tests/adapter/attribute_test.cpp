// The attribute controller's ports: one flip-flop that takes an index, then
// data, reset by reading input status.
#include "adapter/attribute.h"

#include <gtest/gtest.h>

#include "tests/adapter/machine_fixture.h"

namespace vga::test {
namespace {

class AttributeTest : public MachineTest {
  protected:
    std::uint8_t read_register(std::uint8_t index) {
        machine_.in(0x3DA);
        machine_.out(0x3C0, index | kPaletteSource);
        return machine_.in(0x3C1);
    }
};

TEST_F(AttributeTest, WritesAlternateIndexAndDataUntilAStatusReadResets) {
    set_mode(0x13);
    machine_.in(0x3DA);
    machine_.out(0x3C0, 0x31);  // index 11h, palette to the display
    EXPECT_EQ(machine_.in(0x3C0), 0x31);
    machine_.out(0x3C0, 0x07);  // data
    EXPECT_EQ(machine_.in(0x3C0), 0x31);
    machine_.out(0x3C0, 0x11);  // an index again
    machine_.out(0x3C0, 0x09);
    EXPECT_EQ(read_register(0x11), 0x09);

    machine_.in(0x3DA);
    machine_.out(0x3C0, 0x33);
    machine_.in(0x3DA);  // drops the data the index was waiting for
    machine_.out(0x3C0, 0x31);
    machine_.out(0x3C0, 0x3C);
    EXPECT_EQ(read_register(0x11), 0x3C);
    EXPECT_EQ(read_register(0x13), 0x00);
}

TEST_F(AttributeTest, RegistersKeepTheirBitsAndOnlyTwentyOneExist) {
    set_mode(0x13);
    const struct {
        std::uint8_t index, value, reads;
    } cases[] = {
        {0x02, 0x2A, 0x2A}, {0x03, 0xFF, 0xFF}, {0x10, 0x41, 0x41},
        {0x12, 0x32, 0x32}, {0x13, 0x3B, 0x0B},  // horizontal panning: 4 bits
        {0x14, 0x34, 0x34}, {0x15, 0x77, 0x00}, {0x1F, 0x77, 0x00},
    };
    for (const auto& c : cases) {
        machine_.in(0x3DA);
        machine_.out(0x3C0, c.index);  // palette source 0: written all the same
        machine_.out(0x3C0, c.value);
        EXPECT_EQ(read_register(c.index), c.reads) << int{c.index};
    }
    // While the display uses the palette, palette writes go nowhere.
    machine_.in(0x3DA);
    machine_.out(0x3C0, 0x22);
    machine_.out(0x3C0, 0x15);
    EXPECT_EQ(read_register(0x02), 0x2A);
    machine_.in(0x3DA);
    machine_.out(0x3C0, 0x30);
    machine_.out(0x3C0, 0x61);
    EXPECT_EQ(read_register(0x10), 0x61);
    // 0x3C1 takes no writes; the index keeps 6 bits.
    machine_.in(0x3DA);
    machine_.out(0x3C0, 0x11);
    machine_.out(0x3C1, 0x0A);
    EXPECT_EQ(read_register(0x11), 0x00);
    machine_.in(0x3DA);
    machine_.out(0x3C0, 0xC2);
    EXPECT_EQ(machine_.in(0x3C0), 0x02);
}

TEST_F(AttributeTest, TheBiosLeavesTheFlipFlopAsItsPortSequencesDo) {
    set_mode(0x13);
    // After a write function the flip-flop waits for data, after a read it
    // is reset: the same two writes land differently.
    const struct {
        Registers call;
        std::uint8_t overscan;
    } cases[] = {
        {{.ax = 0x1007, .bx = 0x0002}, 0x2A},
        {{.ax = 0x1000, .bx = 0x0902}, 0x00},
        {{.ax = 0x0013}, 0x00},
        {{.ax = 0x0F00}, 0x31},  // touches no attribute register
    };
    for (const auto& c : cases) {
        set_mode(0x13);
        machine_.in(0x3DA);
        machine_.out(0x3C0, 0x31);
        bios(c.call);
        machine_.out(0x3C0, 0x31);
        machine_.out(0x3C0, 0x2A);
        EXPECT_EQ(read_register(0x11), c.overscan) << std::hex << c.call.ax;
        EXPECT_EQ(read_register(0x00), 0x00) << std::hex << c.call.ax;
        EXPECT_EQ(machine_.in(0x3C0), 0x20);
    }
}

}  // namespace
}  // namespace vga::test
