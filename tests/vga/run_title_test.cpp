// The window title of a run: whole when short, cut at a character when long.
#include "tools/vga/run_title.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vga::cli {
namespace {

struct TitleCase {
    std::vector<std::string> command;
    std::string title;
};

TEST(RunTitle, NamesTheCommandAndCutsLongOnesAtACharacter) {
    const std::string a77(77, 'a');
    const std::string a76(76, 'a');
    const std::vector<TitleCase> cases = {
        {{"/usr/bin/getpic", "p.img", "3", "3", "3", "0"}, "getpic p.img 3 3 3 0"},
        {{"sh", "-c", "getpic p.img 1 1 1 0\nEmberOut p.img 5"},
         "sh -c getpic p.img 1 1 1 0 EmberOut p.img 5"},
        {{"x", std::string(78, 'b')}, "x " + std::string(78, 'b')},  // 80 bytes: whole
        {{"x", std::string(79, 'b')}, "x " + std::string(75, 'b') + "..."},
        // A two-byte character at bytes 76-77 (from 0) would be split by a
        // cut at 77: it goes whole.
        {{a76 + "\xc3\xa9" + a77}, a76 + "..."},
        {{a76.substr(1) + "\xe2\x82\xac" + a77}, a76.substr(1) + "..."},
        {{a77 + "\xc3\xa9" + a77}, a77 + "..."},
        {{"/"}, "/"},
    };
    for (const TitleCase& c : cases) {
        SCOPED_TRACE(c.command.front());
        const std::string title = run_title(c.command);
        EXPECT_EQ(title, c.title);
        EXPECT_LE(title.size(), 80u);
    }
}

}  // namespace
}  // namespace vga::cli
