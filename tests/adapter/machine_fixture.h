// A fresh adapter driven through a Machine, as one program drives it, with
// shorthands for the DAC and the video BIOS.
#pragma once

#include <gtest/gtest.h>

#include <array>

#include "adapter/machine.h"
#include "tests/support/test_support.h"

namespace vga::test {

using Rgb = std::array<std::uint8_t, 3>;

class MachineTest : public ::testing::Test {
  protected:
    Registers bios(Registers r) {
        machine_.interrupt(0x10, r);
        return r;
    }
    void set_mode(std::uint16_t ax) { bios({.ax = ax}); }
    Rgb entry(int i) const {
        const std::uint8_t* e = adapter_.state().dac + 3 * i;
        return {e[0], e[1], e[2]};
    }
    void set_entry(int i, Rgb rgb) {
        std::uint8_t* e = adapter_.state().dac + 3 * i;
        for (int c = 0; c < 3; ++c) e[c] = rgb[c];
    }
    TestAdapter adapter_;
    Machine machine_{adapter_.file()};
};

}  // namespace vga::test
