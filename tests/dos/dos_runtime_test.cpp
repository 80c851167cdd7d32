// The DOS runtime under the programs: the command tail split into argv,
// printf's conversions, and "\n" written as CR LF on the standard streams.
#include <gtest/gtest.h>

#include "tests/dos/dos_harness.h"

namespace vga::test {
namespace {

TEST(DosRuntime, CommandTailsBecomeArgvAndPrintfFormatsAsTheCLibrary) {
    const std::string formats =
        "   42|42   |-0042|ff|BEEF|4294967295|z|  s|ab  |%|-2147483648|123456789\n";
    const struct {
        std::string tail;
        std::string args;  // the lines DOSARGS prints for them
    } cases[] = {
        {"", "1\n"},
        {" one  two\tthree ", "4\n[one]\n[two]\n[three]\n"},
        {"\"with blank\" x\"y z\"w \"\"", "4\n[with blank]\n[xy zw]\n[]\n"},
    };
    DosDrive drive;
    drive.add_program("DOSARGS.COM");
    std::vector<std::string> commands;
    for (std::size_t i = 0; i < std::size(cases); ++i)
        commands.push_back("DOSRUN A" + std::to_string(i) + " DOSARGS.COM " + cases[i].tail);
    drive.run(commands);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE("tail '" + cases[i].tail + "'");
        const DosRun run = drive.result("A" + std::to_string(i));
        const std::string raw = read_file(drive.path() / ("A" + std::to_string(i) + ".OUT"));
        EXPECT_EQ(raw.size(), run.out.size() + std::count(run.out.begin(), run.out.end(), '\n'))
            << "every line ends in CR LF";
        EXPECT_EQ(run.out, cases[i].args + formats);
        EXPECT_EQ(run.err, "no newline");
        EXPECT_EQ(run.status, std::count(cases[i].args.begin(), cases[i].args.end(), '\n'));
    }
}

}  // namespace
}  // namespace vga::test
