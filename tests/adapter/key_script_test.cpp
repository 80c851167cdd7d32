// Key scripts as vga run --keys and the live page take them.
#include "adapter/key_script.h"

#include <gtest/gtest.h>

namespace vga::test {
namespace {

TEST(KeyScript, NamesFramesAndOrder) {
    const struct {
        const char* script;
        std::vector<std::pair<std::uint64_t, std::uint8_t>> keys;
    } good[] = {
        {"0:Esc", {{0, 0x01}}},
        {"5:a,5:Z,6:enter,7:SPACE", {{5, 0x1E}, {5, 0x2C}, {6, 0x1C}, {7, 0x39}}},
        {"1:Up,2:Down,3:Left,4:Right", {{1, 0x48}, {2, 0x50}, {3, 0x4B}, {4, 0x4D}}},
        {"1:F1,2:F10,3:F11,4:f12,9:0,9:9",
         {{1, 0x3B}, {2, 0x44}, {3, 0x57}, {4, 0x58}, {9, 0x0B}, {9, 0x0A}}},
        {"100000000000:Tab,100000000000:Backspace", {{100000000000, 0x0F}, {100000000000, 0x0E}}},
    };
    for (const auto& c : good) {
        std::vector<std::pair<std::uint64_t, std::uint8_t>> got;
        for (const ScriptedKey& k : parse_key_script(c.script)) got.emplace_back(k.frame, k.scan);
        EXPECT_EQ(got, c.keys) << c.script;
    }

    const struct {
        const char* script;
        const char* message;
    } bad[] = {
        {"10:Foo",
         "key 'Foo' in '10:Foo' is not a key name (Esc, Enter, Space, Tab, Backspace, "
         "Up, Down, Left, Right, F1-F12, a-z, 0-9)"},
        {"1:a,2:F13", "key 'F13' in '2:F13' is not a key name"},
        {"1:", "key '' in '1:' is not a key name"},
        {"x:Esc", "frame 'x' in 'x:Esc' is not a number of retraces"},
        {"-1:Esc", "frame '-1' in '-1:Esc' is not a number of retraces"},
        {"1.5:Esc", "frame '1.5' in '1.5:Esc' is not a number"},
        {":Esc", "frame '' in ':Esc' is not a number"},
        {"99999999999999999999:a", "frame '99999999999999999999' in"},
        {"5:a,3:b", "frame 3 in '3:b' comes before frame 5; frames go in order"},
        {"Esc", "'Esc' is not FRAME:KEY"},
        {"1:a,", "'' is not FRAME:KEY"},
        {"1:a,,2:b", "'' is not FRAME:KEY"},
        {"", "an empty script"},
    };
    for (const auto& c : bad) {
        try {
            parse_key_script(c.script);
            ADD_FAILURE() << c.script << " was taken";
        } catch (const KeyScriptError& e) {
            EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
        }
    }
    std::string many;
    for (int i = 0; i <= kKeyScriptSlots; ++i) many += (i ? "," : "") + std::to_string(i) + ":a";
    EXPECT_THROW(parse_key_script(many), KeyScriptError);
}

}  // namespace
}  // namespace vga::test
