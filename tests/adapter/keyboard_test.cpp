// The keyboard BIOS, the controller's ports, the key scripts and the tick
// count, driven through a Machine as one program drives them.  Expected
// values are a PC's.
#include "adapter/keyboard.h"

#include <gtest/gtest.h>

#include <vector>

#include "adapter/bios_data.h"
#include "adapter/key_script.h"
#include "tests/adapter/machine_fixture.h"

namespace vga::test {
namespace {

class KeyboardTest : public MachineTest {
  protected:
    Registers call(std::uint8_t number, Registers r) {
        machine_.interrupt(number, r);
        return r;
    }
    Registers keys(std::uint16_t ax, std::uint16_t cx = 0) {
        return call(0x16, {.ax = ax, .cx = cx});
    }
    // One full retrace wait, as VSync does it.
    void retrace() {
        while (machine_.in(0x3DA) & 8) {
        }
        while (!(machine_.in(0x3DA) & 8)) {
        }
    }
    std::uint16_t word_at(std::uint16_t offset) { return bda_word(adapter_.state(), offset); }
};

TEST_F(KeyboardTest, TheBufferGivesKeysAsTheOldAndTheEnhancedFunctionsDo) {
    // Nothing waits: ZF set, AX kept.
    Registers none = keys(0x0100);
    EXPECT_TRUE(none.flags & kZeroFlag);
    EXPECT_EQ(none.ax, 0x0100);

    for (std::uint16_t w : {0x1E61, 0x8500, 0x48E0, 0x011B})
        EXPECT_EQ(keys(0x0500, w).ax & 0xFF, 0) << std::hex << w;
    const Registers peek = keys(0x1100);
    EXPECT_FALSE(peek.flags & kZeroFlag);
    EXPECT_EQ(peek.ax, 0x1E61);
    EXPECT_EQ(keys(0x1000).ax, 0x1E61);
    // AH=01h drops F11 (8500h) and gives the grey arrow's E0h as 00h.
    EXPECT_EQ(keys(0x0100).ax, 0x4800);
    EXPECT_EQ(keys(0x0000).ax, 0x4800);
    EXPECT_EQ(keys(0x1000).ax, 0x011B);
    EXPECT_TRUE(keys(0x1100).flags & kZeroFlag);

    for (std::uint16_t w : {0x8600, 0x50E0}) keys(0x0500, w);
    EXPECT_EQ(keys(0x1000).ax, 0x8600);  // the enhanced functions keep both
    EXPECT_EQ(keys(0x1000).ax, 0x50E0);

    // Fifteen keys fit in the sixteen words; the sixteenth is refused.
    for (int i = 0; i < 15; ++i) EXPECT_EQ(keys(0x0500, 0x1E61).ax & 0xFF, 0) << i;
    EXPECT_EQ(keys(0x0500, 0x1E61).ax & 0xFF, 1);
    EXPECT_EQ(keys(0x0200).ax & 0xFF, 0);  // no shift key down
}

TEST_F(KeyboardTest, ProgramsMayFlushTheBufferAndBadPointersEmptyIt) {
    SharedState& s = adapter_.state();
    EXPECT_EQ(machine_.bios_data().data(), s.bios_data);
    keys(0x0500, 0x1E61);
    set_bda_word(s, kBdaKeyHead, word_at(kBdaKeyTail));  // the era's flush
    EXPECT_TRUE(keys(0x0100).flags & kZeroFlag);
    for (std::uint16_t head : {0x1F, 0x3E, 0x00, 0xFFFE}) {
        keys(0x0500, 0x1E61);
        set_bda_word(s, kBdaKeyHead, head);
        EXPECT_TRUE(keys(0x0100).flags & kZeroFlag) << std::hex << head;
        EXPECT_EQ(word_at(kBdaKeyHead), kBdaKeyBuffer);
    }
}

TEST_F(KeyboardTest, TheDataAreaHoldsWhatTheBiosKeeps) {
    const SharedState& s = adapter_.state();
    EXPECT_EQ(s.bios_data[kBdaVideoMode], 0x03);
    EXPECT_EQ(word_at(kBdaColumns), 80);
    EXPECT_EQ(s.bios_data[kBdaRows], 24);
    EXPECT_EQ(word_at(kBdaKeyHead), 0x1E);
    EXPECT_EQ(word_at(kBdaKeyTail), 0x1E);
    EXPECT_EQ(word_at(kBdaKeyStart), 0x1E);
    EXPECT_EQ(word_at(kBdaKeyEnd), 0x3E);
    set_mode(0x13);
    EXPECT_EQ(s.bios_data[kBdaVideoMode], 0x13);
    EXPECT_EQ(word_at(kBdaColumns), 40);
    keys(0x0500, 0x2C7A);
    EXPECT_EQ(word_at(0x1E), 0x2C7A);
    EXPECT_EQ(word_at(kBdaKeyTail), 0x20);
}

TEST_F(KeyboardTest, ScriptedKeysGoDownAsTheirRetraceBeginsAndUpAtTheNext) {
    SharedState& s = adapter_.state();
    retrace();  // a run that starts after frames were shown counts from its start
    start_key_script(s, parse_key_script("0:Esc,2:a,2:Up"));
    // Frame 0: down before the run's first retrace.
    EXPECT_EQ(machine_.in(0x64) & 1, 1);
    EXPECT_EQ(machine_.in(0x60), 0x01);
    EXPECT_EQ(machine_.in(0x64) & 1, 0);  // read: no byte waits
    EXPECT_EQ(machine_.in(0x60), 0x01);   // and the port keeps the last
    struct Step {
        std::uint8_t port60;
        std::vector<std::uint16_t> buffer;  // what AH=10h takes at that retrace
    };
    const Step steps[] = {
        {0x81, {0x011B}},          // retrace 1: Esc up
        {0x48, {0x1E61, 0x48E0}},  // retrace 2: a and Up down, in the script's order
        {0xC8, {}},                // retrace 3: both up, the last one shows
        {0xC8, {}},
    };
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        retrace();
        EXPECT_EQ(machine_.in(0x60), steps[i].port60) << "retrace " << i + 1;
        std::vector<std::uint16_t> got;
        while (!(keys(0x1100).flags & kZeroFlag)) got.push_back(keys(0x1000).ax);
        EXPECT_EQ(got, steps[i].buffer) << "retrace " << i + 1;
    }
    EXPECT_FALSE(script_pending(s));
}

TEST_F(KeyboardTest, WaitingForAKeyTakesRetracesUntilTheScriptPressesOne) {
    SharedState& s = adapter_.state();
    start_key_script(s, parse_key_script("3:Space"));
    const std::uint64_t before = s.retraces.load();
    EXPECT_EQ(keys(0x0000).ax, 0x3920);
    EXPECT_EQ(s.retraces.load() - before, 3u);
    // Nothing left to press and no window: the wait would never end.
    EXPECT_THROW(keys(0x0000), NotOffered);
    EXPECT_THROW(keys(0x1000), NotOffered);
}

TEST_F(KeyboardTest, KeysTypedElsewhereReachTheBufferInOrder) {
    SharedState& s = adapter_.state();
    for (std::uint8_t code : {0x1E, 0x9E, 0x30}) EXPECT_TRUE(type_key(s, code));
    EXPECT_EQ(keys(0x0000).ax, 0x1E61);
    EXPECT_EQ(keys(0x0000).ax, 0x3062);
    EXPECT_EQ(machine_.in(0x60), 0x30);
    // A full queue refuses more until the driver takes them.
    int taken = 0;
    while (type_key(s, 0x39)) ++taken;
    EXPECT_EQ(taken, kKeyInboxSlots);
    machine_.in(0x64);
    EXPECT_TRUE(type_key(s, 0x39));
}

TEST_F(KeyboardTest, PollsThatFindNothingLetRetracesPass) {
    SharedState& s = adapter_.state();
    const std::uint64_t before = s.retraces.load();
    for (int i = 0; i < 1024 * 3; ++i) keys(0x0100);
    EXPECT_EQ(s.retraces.load() - before, 3u);
    for (int i = 0; i < 1024; ++i) call(0x1A, {.ax = 0x0000});
    EXPECT_EQ(s.retraces.load() - before, 4u);
}

TEST_F(KeyboardTest, TicksFollowTheRetracesAndWrapAtMidnight) {
    SharedState& s = adapter_.state();
    const struct {
        std::uint64_t retraces;
        std::uint32_t ticks;
    } cases[] = {{0, 0}, {4, 1}, {3, 0}, {70'086, 18'206}, {252'310, 65'543}};
    for (const auto& c : cases) {
        s.retraces.store(c.retraces);
        const Registers r = call(0x1A, {.ax = 0x0000});
        EXPECT_EQ(std::uint32_t{r.cx} << 16 | r.dx, c.ticks) << c.retraces;
        EXPECT_EQ(bda_dword(s, kBdaTicks), c.ticks);
    }
    // A day and a second: the count starts again and the flag says so, once.
    s.retraces.store(6'055'501);  // 86,401 s
    Registers r = call(0x1A, {.ax = 0x0000});
    EXPECT_EQ(std::uint32_t{r.cx} << 16 | r.dx, 21u);
    EXPECT_EQ(r.ax & 0xFF, 1);
    EXPECT_EQ(call(0x1A, {.ax = 0x0000}).ax & 0xFF, 0);
}

TEST_F(KeyboardTest, FunctionsNotOfferedAreRefused) {
    for (const auto& [number, ax] :
         std::vector<std::pair<std::uint8_t, std::uint16_t>>{{0x16, 0x0300},
                                                             {0x16, 0x1200},
                                                             {0x1A, 0x0100},
                                                             {0x13, 0x0200},
                                                             {0x33, 0x0000},
                                                             {0x21, 0x4C00}})
        EXPECT_THROW(call(number, {.ax = ax}), NotOffered) << std::hex << int(number) << " " << ax;
}

}  // namespace
}  // namespace vga::test
