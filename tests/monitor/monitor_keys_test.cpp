// Which keys typed into the window reach the adapter, as which make code.
#include "frontends/monitor/monitor_keys.h"

#include <gtest/gtest.h>

namespace vga::test {
namespace {

TEST(MonitorKeys, TheAdaptersKeysGoToItAndTheWindowKeepsItsOwn) {
    const std::pair<SDL_Scancode, int> passed[] = {
        {SDL_SCANCODE_ESCAPE, 0x01},    {SDL_SCANCODE_RETURN, 0x1C}, {SDL_SCANCODE_SPACE, 0x39},
        {SDL_SCANCODE_UP, 0x48},        {SDL_SCANCODE_RIGHT, 0x4D},  {SDL_SCANCODE_A, 0x1E},
        {SDL_SCANCODE_Q, 0x10},         {SDL_SCANCODE_0, 0x0B},      {SDL_SCANCODE_F1, 0x3B},
        {SDL_SCANCODE_BACKSPACE, 0x0E}, {SDL_SCANCODE_TAB, 0x0F},
    };
    for (const auto& [scancode, make] : passed)
        EXPECT_EQ(adapter_make_code(scancode), make) << SDL_GetScancodeName(scancode);
    for (SDL_Scancode other : {SDL_SCANCODE_LSHIFT, SDL_SCANCODE_KP_5, SDL_SCANCODE_INSERT})
        EXPECT_EQ(adapter_make_code(other), std::nullopt) << SDL_GetScancodeName(other);

    for (SDL_Keycode own : {SDLK_F10, SDLK_F11, SDLK_F12})
        EXPECT_TRUE(is_monitor_key(own, KMOD_NONE)) << own;
    EXPECT_TRUE(is_monitor_key(SDLK_RETURN, KMOD_LALT));
    for (SDL_Keycode program : {SDLK_ESCAPE, SDLK_RETURN, SDLK_F9, SDLK_a})
        EXPECT_FALSE(is_monitor_key(program, KMOD_NONE)) << program;
}

}  // namespace
}  // namespace vga::test
