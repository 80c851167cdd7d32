// Which keys typed into the window reach the adapter, as which make code;
// and a window's keys reaching a program.
#include "frontends/monitor/monitor_keys.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <thread>

#include "adapter/machine.h"
#include "frontends/monitor/monitor.h"
#include "tests/support/test_support.h"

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

#if defined(__SANITIZE_ADDRESS__)
// SDL keeps a little memory of a thread that used it for the process's
// life; the sanitizer build's leak check is about ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libSDL2\n"; }
#endif

namespace vga::test {
namespace {

// Pushes one key event into the window's queue, as the display would.
void push_key(SDL_Scancode scancode, bool down) {
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = scancode;
    event.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
    SDL_PushEvent(&event);
}

// The next key the program's BIOS has, within a few seconds; 0 if none.
std::uint16_t next_key(Machine& program) {
    for (int i = 0; i < 500; ++i) {
        Registers r{.ax = 0x0100};
        program.interrupt(0x16, r);
        if (!(r.flags & 0x40)) {
            r.ax = 0x0000;
            program.interrupt(0x16, r);
            return r.ax;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
}

// A monitor window in this process (on SDL's offscreen driver, whose queue
// takes the keys as a display's would), a program's Machine beside it: keys
// typed into the window reach the program; once it has gone, Esc closes.
TEST(MonitorKeys, KeysTypedIntoTheWindowReachTheProgramAndEscClosesItAfter) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    TestAdapter adapter;
    MonitorOptions options;
    options.adapter = adapter.path();
    std::thread window([&] { run_monitor(options); });
    for (int i = 0; i < 500 && !adapter.file().lock_held(Role::Monitor); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(adapter.file().lock_held(Role::Monitor));
    {
        AdapterFile own = AdapterFile::open(adapter.path());
        Machine program(own);
        for (SDL_Scancode key : {SDL_SCANCODE_ESCAPE, SDL_SCANCODE_A}) {
            push_key(key, true);
            push_key(key, false);
        }
        EXPECT_EQ(next_key(program), 0x011B) << "Esc is the program's while it runs";
        EXPECT_EQ(next_key(program), 0x1E61);
    }
    push_key(SDL_SCANCODE_ESCAPE, true);
    window.join();
    unsetenv("SDL_VIDEODRIVER");
}

}  // namespace
}  // namespace vga::test
