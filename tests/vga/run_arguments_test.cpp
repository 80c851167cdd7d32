// vga run's own options, and the command after them reaching the program
// exactly as written.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace vga::test {
namespace {

std::string vga() { return bin("vga").string(); }

// What printf '[%s]\n' prints for `args`: one bracketed line each.
std::string bracketed(const std::vector<std::string>& args) {
    // printf uses its format once even with no arguments, with %s empty; otherwise it repeats the
    // format for each argument.
    if (args.empty()) return "[]\n";
    std::string text;
    for (const std::string& arg : args) text += "[" + arg + "]\n";
    return text;
}

TEST(RunArguments, ReachTheCommandByteForByteWithOrWithoutDashes) {
    // Words that a parser or a joined command line could swallow or alter: option names of vga
    // run, a second "--", brackets and commas, empty words, outer spaces, non-ASCII text, a tab
    // and a line break.
    const std::vector<std::vector<std::string>> vectors = {
        {},
        {"--"},
        {"-x", "--window", "--record", "x.gif"},
        {"[a,b]", "[]", "[", "a,b"},
        {"", "", "a b", " lead", "trail "},
        {"grüße", "✓", "\t", "line\nbreak"},
        {"--", "-x", "[a,b]", "", "a b"},
    };
    for (const auto& args : vectors) {
        for (const bool dashes : {true, false}) {
            std::vector<std::string> argv = {vga(), "run", "--clock", "virtual"};
            // Without the dashes, "printf" itself ends the options of vga run, so a "--" among the
            // arguments must still be printed as "[--]".
            if (dashes) argv.push_back("--");
            // No shell stands between, so printf receives a backslash and an n and turns them into
            // the line break itself.
            argv.insert(argv.end(), {"printf", "[%s]\\n"});
            argv.insert(argv.end(), args.begin(), args.end());
            const Finished run = run_to_end(argv);
            SCOPED_TRACE(::testing::PrintToString(args) + (dashes ? " after --" : ""));
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(run.out, bracketed(args));
            EXPECT_EQ(run.err, "");
        }
    }
}

// sh -c takes the word after its script as $0 and the rest as $@, so the script prints the very
// words that vga run might have taken as its own option and value. The second command checks that
// a script with spaces and brackets stays one word; split up, sh would run "[" alone and fail.
TEST(RunArguments, TheCommandsOwnOptionsAreLeftAlone) {
    // From the first word that is not an option of vga run, all is the command's.
    const Finished run =
        run_to_end({vga(), "run", "sh", "-c", "printf '[%s]' \"$0\" \"$@\"", "--adapter", "-x"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "[--adapter][-x]");
    const Finished test = run_to_end({vga(), "run", "--", "sh", "-c", "[ -f /etc/passwd ]"});
    EXPECT_EQ(test.status, 0) << test.err;
}

TEST(RunArguments, MisuseAndCommandsThatCannotRunGiveTheStatusesEnvGives) {
    TempDir dir;
    const std::string ran = (dir / "ran").string();
    const std::string plain = (dir / "plain").string();
    write_file(plain, {'e', 'x', 'i', 't', ' ', '5', '\n'});  // a script without #! or x bit
    const std::string script = (dir / "script").string();
    write_file(script, {'e', 'x', 'i', 't', ' ', '5', '\n'});
    ::chmod(script.c_str(), 0755);
    const struct {
        std::vector<std::string> args;
        int status;
        std::string says;
    } cases[] = {
        {{"--bogus", "--", "touch", ran},
         2,
         "vga run: The following argument was not expected: --bogus\n"},
        {{"-x", "touch", ran}, 2, "vga run: The following argument was not expected: -x\n"},
        {{"--clock", "sundial", "--", "touch", ran}, 2, "'sundial' is not virtual, paced or live"},
        {{"--clock=sundial", "touch", ran}, 2, "sundial"},
        {{"--record"}, 2, "--record: 1 required TARGET missing"},
        // An empty value (an unset variable, say) is not taken as no value.
        {{"--record=", "touch", ran}, 2, "--record: 1 required TARGET missing"},
        {{"--record", "", "touch", ran}, 2, "--record: needs a value"},
        {{"--adapter", "", "touch", ran}, 2, "--adapter: needs a value"},
        {{}, 2, "no COMMAND given"},
        {{"--clock", "virtual", "--"}, 2, "no COMMAND given"},
        {{"--", "no-such-program-here"}, 127, "'no-such-program-here': No such file or directory"},
        {{"--", (dir / "none").string()}, 127, "No such file or directory"},
        {{"--", plain}, 126, "Permission denied"},
        {{"--", dir.path().string()}, 126, "Permission denied"},
        {{"--", script}, 5, ""},  // run by the shell, as execvp does
        {{"--record=" + (dir / "x.avi5").string(), "true"}, 2, "unknown ending"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> argv = {vga(), "run"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const Finished run = run_to_end(argv);
        SCOPED_TRACE(::testing::PrintToString(c.args));
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_FALSE(std::filesystem::exists(ran)) << "the command ran";
    }
}

// Ignored signals stay ignored across exec, so grep would inherit them unless vga run restored the
// defaults. /proc/self is grep's own entry, as grep is the one opening it. Signal n is bit n - 1
// of the mask: SIGINT (2) and SIGQUIT (3) left ignored would show as 2 + 4 = 6 in the last digit
// of SigIgn.
TEST(RunArguments, TheCommandStartsWithDefaultSignalsWhateverVgaRunInherits) {
    // Started with SIGINT and SIGQUIT ignored (as from a script run with &).
    const Finished run = run_to_end({"sh", "-c",
                                     "trap '' INT QUIT; exec \"$0\" run -- grep -E "
                                     "'^Sig(Blk|Ign)' /proc/self/status",
                                     vga()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "SigBlk:\t0000000000000000\nSigIgn:\t0000000000000000\n");
}

}  // namespace
}  // namespace vga::test
