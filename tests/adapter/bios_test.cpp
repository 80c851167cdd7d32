// The video BIOS's palette, mode and detection services, with the registers
// and buffers a program passes.  Expected values are the reference PC's.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "adapter/attribute.h"
#include "tests/adapter/machine_fixture.h"

namespace vga::test {
namespace {

// Real-mode segments count in 16-byte steps, so 9000h is linear address 90000h, below the video
// window at segment A000h that the last test also reaches.
constexpr std::uint16_t kBufferSegment = 0x9000;

// The tests share one pattern: set a mode, call a service through bios(), then compare the
// registers it returns, the adapter's state or the lent buffer. Each test gets a fresh fixture,
// but steps within a test build on one another.
class BiosTest : public MachineTest {
  protected:
    // The 1024 bytes answer at 9000:0000 to 9000:03FF. The memory is lent, so the tests fill and
    // read buffer_ directly to see what a service took or stored.
    BiosTest() { machine_.lend_memory(kBufferSegment * 16u, buffer_); }
    // Registers for a call that passes the buffer at ES:DX.
    Registers with_buffer(Registers r) {
        // ES and DX are overwritten, so a case cannot use this helper and also give them values of
        // its own.
        r.es = kBufferSegment;
        r.dx = 0;
        return r;
    }
    std::array<std::uint8_t, 1024> buffer_{};
};

// A case states the whole register set. Registers it does not name are zero on both sides, so a
// service that changes one of them fails the comparison.
struct RegisterCase {
    const char* what;
    std::uint16_t mode;  // set before the call
    Registers in, out;
};

bool same(const Registers& a, const Registers& b) {
    return a.ax == b.ax && a.bx == b.bx && a.cx == b.cx && a.dx == b.dx && a.si == b.si &&
           a.di == b.di && a.ds == b.ds && a.es == b.es;
}

std::string show(const Registers& r) {
    char s[80];
    std::snprintf(s, sizeof s, "ax=%04x bx=%04x cx=%04x dx=%04x es=%04x", r.ax, r.bx, r.cx, r.dx,
                  r.es);
    return s;
}

TEST_F(BiosTest, ReportsTheModeAndTheCard) {
    // AX=0F00h returns the columns in AH and the mode in AL, with the keep-memory bit still set:
    // 2813h is 40 columns in mode 13h, 5083h is 80 columns in mode 3 set with bit 7. The page goes
    // to BH alone, so BX 1234h becomes 0034h.
    const RegisterCase cases[] = {
        {"mode 13h", 0x13, {.ax = 0x0F00, .bx = 0x1234}, {.ax = 0x2813, .bx = 0x0034}},
        {"13h kept memory", 0x93, {.ax = 0x0F00}, {.ax = 0x2893}},
        {"3 kept memory", 0x83, {.ax = 0x0F00}, {.ax = 0x5083}},
        {"mode 3", 0x03, {.ax = 0x0F00}, {.ax = 0x5003}},
        {"display combination", 0x13, {.ax = 0x1A00, .bx = 0x1234}, {.ax = 0x001A, .bx = 0x0008}},
        {"EGA information",
         0x13,
         {.ax = 0x1200, .bx = 0x5510, .cx = 0x5555, .dx = 0x5555},
         {.ax = 0x1200, .bx = 0x0003, .cx = 0x0009, .dx = 0x5555}},
    };
    for (const RegisterCase& c : cases) {
        set_mode(c.mode);
        const Registers got = bios(c.in);
        EXPECT_TRUE(same(got, c.out)) << c.what << ": " << show(got);
    }
}

TEST_F(BiosTest, UnknownVideoFunctionsLeaveTheRegistersAndAreTraced) {
    std::vector<std::uint16_t> traced;
    machine_.set_unanswered_trace([&](std::uint8_t number, const Registers& r) {
        traced.push_back(number << 8 | r.ax >> 8);
    });
    set_mode(0x13);
    const std::uint16_t functions[] = {0x4F00, 0x1A01, 0x1018, 0x1004, 0x10FF,
                                       0x0100, 0x1100, 0x0012};  // the last: a mode not emulated
    for (std::uint16_t ax : functions) {
        const Registers in{.ax = ax, .bx = 0x1234, .cx = 0x5678, .dx = 0x9ABC, .es = 0x1111};
        EXPECT_TRUE(same(bios(in), in)) << std::hex << ax;
    }
    Registers ega{.ax = 0x1200, .bx = 0x0020};
    machine_.interrupt(0x10, ega);
    EXPECT_EQ(ega.bx, 0x0020);
    EXPECT_EQ(traced.size(), std::size(functions) + 1);
    EXPECT_EQ(traced.back(), 0x1012);
    EXPECT_EQ(adapter_.state().mode, kModeGraphics);
}

TEST_F(BiosTest, SetsAndReadsOneDacEntryThroughTheDacPorts) {
    set_mode(0x13);
    // BL picks the entry; components keep 6 bits.
    bios({.ax = 0x1010, .bx = 0x0133, .cx = 0xFFC1, .dx = 0x7F00});
    // Red comes from DH, green from CH and blue from CL. Cut to 6 bits, 7Fh and FFh both give 63
    // and C1h gives 1.
    EXPECT_EQ(entry(0x33), (Rgb{63, 63, 1}));
    EXPECT_EQ(machine_.in(0x3C8), 0x34);
    EXPECT_EQ(machine_.in(0x3C7), 0);

    // Entry FEh is black by default. Only DH, CH and CL take components, so DL keeps its 22h.
    const Registers got = bios({.ax = 0x1015, .bx = 0x01FE, .cx = 0x1111, .dx = 0x2222});
    EXPECT_TRUE(same(got, {.ax = 0x1015, .bx = 0x01FE, .cx = 0x0000, .dx = 0x0022})) << show(got);
    EXPECT_EQ(machine_.in(0x3C7), 3);
}

TEST_F(BiosTest, BlocksOfDacEntriesWrapAt255) {
    set_mode(0x13);
    // Twelve bytes make four entries: 58 to 63 fill entries 254 and 255, then 64 to 69 lose their
    // top bits and fill entries 0 and 1 with 0 to 5.
    std::iota(buffer_.begin(), buffer_.begin() + 12, std::uint8_t{0x3A});  // 58 onwards
    bios(with_buffer({.ax = 0x1012, .bx = 254, .cx = 4}));
    EXPECT_EQ(entry(254), (Rgb{58, 59, 60}));
    EXPECT_EQ(entry(255), (Rgb{61, 62, 63}));
    EXPECT_EQ(entry(0), (Rgb{0, 1, 2}));  // 64 and up keep 6 bits
    EXPECT_EQ(entry(1), (Rgb{3, 4, 5}));

    buffer_.fill(0xEE);
    // Three entries from 255 are 255, 0 and 1, nine bytes in all. The tenth byte keeps its EEh,
    // which shows that nothing is stored past the count.
    bios(with_buffer({.ax = 0x1017, .bx = 255, .cx = 3}));
    const std::vector<int> got(buffer_.begin(), buffer_.begin() + 10);
    EXPECT_EQ(got, (std::vector<int>{61, 62, 63, 0, 1, 2, 3, 4, 5, 0xEE}));
    buffer_.fill(0xEE);
    // A count of zero stores nothing; it does not stand for a full block.
    bios(with_buffer({.ax = 0x1017, .bx = 10, .cx = 0}));
    EXPECT_EQ(buffer_[0], 0xEE);
}

TEST_F(BiosTest, SumsEntriesToGrey) {
    set_mode(0x13);
    // The results fit weights of 30% red, 59% green and 11% blue, rounded to nearest: (33, 7, 50)
    // gives 9.9 + 4.13 + 5.5 = 19.53, so 20.
    const std::pair<Rgb, int> cases[] = {
        {{63, 0, 0}, 19},   {{0, 63, 0}, 37},  {{0, 0, 63}, 7}, {{10, 20, 30}, 18},
        {{63, 63, 63}, 63}, {{33, 7, 50}, 20}, {{2, 1, 0}, 1},  {{1, 1, 1}, 1},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        set_entry(static_cast<int>(40 + i), cases[i].first);
    bios({.ax = 0x101B, .bx = 40, .cx = std::size(cases)});
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto g = static_cast<std::uint8_t>(cases[i].second);
        EXPECT_EQ(entry(static_cast<int>(40 + i)), (Rgb{g, g, g})) << i;
    }
    EXPECT_EQ(entry(48), (Rgb{0, 63, 0}));  // past the count: untouched
    // Entries 40 to 47 were rewritten, so the address rests on the next one, in the write state.
    EXPECT_EQ(machine_.in(0x3C8), 48);
    EXPECT_EQ(machine_.in(0x3C7), 0);
}

TEST_F(BiosTest, ModeSetsLoadTheAttributeRegisters) {
    // Indexes 0 to 0Fh are the palette, followed by mode control, overscan, plane enable, panning
    // and colour select. Text colour 6 maps to 14h, which is DAC entry 20, and colours 8 to 15 map
    // to 38h to 3Fh.
    const std::pair<std::uint16_t, std::array<std::uint8_t, kAttributeRegisters>> cases[] = {
        {0x03, {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A,
                0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x0C, 0x00, 0x0F, 0x08, 0x00}},
        {0x93, {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A,
                0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x41, 0x00, 0x0F, 0x00, 0x00}},
    };
    for (const auto& [mode, want] : cases) {
        bios({.ax = 0x1001, .bx = 0x2A00});  // an overscan colour the mode set replaces
        set_mode(mode);
        for (std::uint8_t i = 0; i < kAttributeRegisters; ++i) {
            // The value comes back in BH and BL keeps the index. BH goes in as 55h, so a call that
            // left it alone would show.
            EXPECT_EQ(bios({.ax = 0x1007, .bx = std::uint16_t(0x5500 | i)}).bx, want[i] << 8 | i)
                << std::hex << mode << " register " << int{i};
        }
    }
    // Past 14h there is no register: BH stays.
    EXPECT_EQ(bios({.ax = 0x1007, .bx = 0x5515}).bx, 0x5515);
}

TEST_F(BiosTest, SetsAndReadsThePaletteRegistersAndOverscan) {
    set_mode(0x13);
    bios({.ax = 0x1000, .bx = 0xFF03});
    bios({.ax = 0x1000, .bx = 0x3313});  // panning keeps 4 bits
    bios({.ax = 0x1000, .bx = 0x7715});  // no register: nothing
    bios({.ax = 0x1001, .bx = 0x2A00});
    EXPECT_EQ(bios({.ax = 0x1008, .bx = 0x0055}).bx, 0x2A55);
    EXPECT_EQ(bios({.ax = 0x1007, .bx = 0x0003}).bx, 0xFF03);
    EXPECT_EQ(bios({.ax = 0x1007, .bx = 0x0013}).bx, 0x0313);

    // The table is 16 palette bytes and then the overscan, 30h to 40h. Its last byte goes to
    // register 11h and skips mode control at 10h.
    for (int i = 0; i < 17; ++i) buffer_[i] = static_cast<std::uint8_t>(0x30 + i);
    bios(with_buffer({.ax = 0x1002}));
    buffer_.fill(0xEE);
    bios(with_buffer({.ax = 0x1009}));
    for (int i = 0; i < 17; ++i) EXPECT_EQ(buffer_[i], 0x30 + i) << i;
    EXPECT_EQ(buffer_[17], 0xEE);
    EXPECT_EQ(bios({.ax = 0x1008}).bx >> 8, 0x40);
    EXPECT_EQ(bios({.ax = 0x1007, .bx = 0x0010}).bx >> 8, 0x41);  // mode control untouched
}

TEST_F(BiosTest, BlinkAndColourPagesGoThroughTheModeControlRegister) {
    set_mode(0x03);
    // Each step starts from the registers the step before it left, so their order matters.
    struct Step {
        std::uint16_t ax, bx;
        std::uint8_t mode_control, colour_select;
        std::uint16_t pages;  // what AX=101Ah then reports in BX
    };
    // BL=0 sets the page size through bit 7 of mode control; another BL selects page BH. Pages of
    // 64 use only the upper two bits of colour select: page 2 is stored as 08h, and 7 is cut to 3,
    // stored as 0Ch. A change of size leaves colour select alone, so the 05h of page 5 then reads
    // as page 1.
    const Step steps[] = {
        {0x1003, 0x0000, 0x04, 0x00, 0x0000},  // bright backgrounds
        {0x1003, 0x0001, 0x0C, 0x00, 0x0000},  // blink
        {0x1003, 0x0002, 0x0C, 0x00, 0x0000},  // neither: unchanged
        {0x1013, 0x0100, 0x8C, 0x00, 0x0001},  // 16 pages of 16
        {0x1013, 0x0501, 0x8C, 0x05, 0x0501},
        {0x1013, 0x0000, 0x0C, 0x05, 0x0100},  // 4 pages of 64
        {0x1013, 0x0201, 0x0C, 0x08, 0x0200},
        {0x1013, 0x0701, 0x0C, 0x0C, 0x0300},
        {0x1013, 0x0102, 0x0C, 0x04, 0x0100},  // any BL but 0 selects a page
    };
    for (const Step& s : steps) {
        bios({.ax = s.ax, .bx = s.bx});
        const auto where = std::to_string(s.ax) + "/" + std::to_string(s.bx);
        EXPECT_EQ(adapter_.state().attribute[kModeControl], s.mode_control) << where;
        EXPECT_EQ(adapter_.state().attribute[kColourSelect], s.colour_select) << where;
        EXPECT_EQ(bios({.ax = 0x101A, .bx = 0x5555}).bx, s.pages) << where;
    }
}

TEST_F(BiosTest, ABufferOutsideLentMemoryIsAFaultNamingIt) {
    set_mode(0x13);
    Registers r{.ax = 0x1017, .bx = 0, .cx = 4, .dx = 0x0010, .es = 0x1234};
    try {
        machine_.interrupt(0x10, r);
        FAIL() << "no fault";
    } catch (const MemoryFault& e) {
        // The message gives the segment and offset as the caller passed them, and the size of the
        // whole block: 4 entries of 3 bytes.
        EXPECT_STREQ(e.what(), "no memory at real address 1234:0010 (12 bytes)");
    }
    // Running off the end of a lent region is a fault too.
    r = with_buffer({.ax = 0x1012, .cx = 342});
    EXPECT_THROW(machine_.interrupt(0x10, r), MemoryFault);
    EXPECT_EQ(entry(0), (Rgb{0, 0, 0}));
    // The buffer is all zeros, so loading even the entries that fit would have turned this one
    // black. Its default blue shows that the fault comes before any entry changes.
    EXPECT_EQ(entry(1), (Rgb{0, 0, 42}));

    // The video window is memory the BIOS reaches as well.
    bios({.ax = 0x1017, .bx = 1, .cx = 1, .dx = 0x0000, .es = 0xA000});
    // Entry 1 is (0, 0, 42), so its blue is the third byte at A000:0000.
    EXPECT_EQ(adapter_.state().memory[2], 42);
}

}  // namespace
}  // namespace vga::test
