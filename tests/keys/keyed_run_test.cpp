// Programs that read keys, run as users run them: vga run --keys on the
// virtual clock, the key probe (key_probe.c) as the program.
#include <gtest/gtest.h>

#include "tests/support/test_support.h"

namespace vga::test {
namespace {

Finished vga_run(const std::vector<std::string>& options, const std::vector<std::string>& command,
                 const ProcessOptions& process = {}) {
    std::vector<std::string> argv = {bin("vga").string(), "run", "--clock", "virtual"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back("--");
    argv.push_back(bin("key-probe").string());
    argv.insert(argv.end(), command.begin(), command.end());
    return run_to_end(argv, process);
}

TEST(KeyedRun, RecordsTheSameFramesAndLinesEveryTime) {
    TempDir dir;
    const std::string keys = "3:Right,5:a,5:Down,9:Esc";
    const std::string expected =
        "frame 3: port 60h 4D, key 4DE0\n"
        "frame 4: port 60h CD\n"
        "frame 5: port 60h 50, key 1E61\n"
        "frame 6: port 60h D0, key 50E0\n"
        "frame 9: port 60h 01, key 011B\n"
        "ticks 2, int 1Ah 00000002\n"
        "time 00:00:00.10\n"
        "ended on Esc\n";
    std::string digests[2];
    for (int i = 0; i < 2; ++i) {
        TestAdapter adapter;
        const auto record = dir / ("run" + std::to_string(i) + ".txt");
        const Finished r = vga_run(
            {"--adapter", adapter.path().string(), "--keys", keys, "--record", record.string()},
            {"watch"});
        EXPECT_EQ(r.status, 7) << r.err;
        EXPECT_EQ(r.out, expected);
        digests[i] = read_file(record);
        // The square went right and down, in the colour of 'a'.
        EXPECT_EQ(adapter.state().memory[(95 + 10 + 5) * 320 + 155 + 10 + 5], 33);
        EXPECT_EQ(adapter.state().memory[(95 + 5) * 320 + 155 + 5], 0);
    }
    EXPECT_EQ(digests[0], digests[1]);
    // A frame for each retrace.
    EXPECT_EQ(std::count(digests[0].begin(), digests[0].end(), '\n'), 9);
}

TEST(KeyedRun, AKeyWaitedForArrivesAndNothingElseIsWaitedFor) {
    const struct {
        std::vector<std::string> options;
        int status;
        std::string out, err;
    } cases[] = {
        {{"--keys", "0:Enter"}, 0, "key: ax=1C0D\n", ""},
        {{"--keys", "40:F1"}, 0, "key: ax=3B00\n", ""},
        {{"--keys", "2:F11,4:b"}, 0, "key: ax=3062\n", ""},  // AH=00h passes over F11
        {{},
         3,
         "",
         "key-probe: int 16h ah=00h: waits for a key that no --keys script or window will press\n"},
    };
    for (const auto& c : cases) {
        const Finished r = vga_run(c.options, {"wait"});
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
    }
}

TEST(KeyedRun, ServicesNotOfferedAndPointersOutsideMemoryEndTheProgramNamingThem) {
    TestAdapter adapter;
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"call", "33", "00"}, "int 33h ah=00h: no such service on this machine"},
        {{"call", "13", "02"}, "int 13h ah=02h: no such service on this machine"},
        {{"call", "21", "3D"}, "int 21h ah=3dh: no such service on this machine"},
        {{"call", "16", "03"}, "int 16h ah=03h: no such service on this machine"},
        {{"call", "1A", "02"}, "int 1ah ah=02h: no such service on this machine"},
        {{"peek", "1234", "0010"}, "no memory at real address 1234:0010"},
        {{"peek", "0050", "0000"}, "no memory at real address 0050:0000"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> argv = {bin("key-probe").string()};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const ProgramRun r = adapter.run(argv);
        EXPECT_EQ(r.status, 3) << c.err;
        EXPECT_EQ(r.err, "key-probe: " + c.err + "\n");
    }
    // The adapter is intact for the next program.
    const ProgramRun next = adapter.run({bin("key-probe").string(), "peek", "0040", "0049"});
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(next.out, "03\n");
}

TEST(KeyedRun, BadScriptsAreMisuseNamingTheFault) {
    const struct {
        std::string keys, message;
    } cases[] = {
        {"3:Foo", "key 'Foo' in '3:Foo' is not a key name"},
        {"x:Esc", "frame 'x' in 'x:Esc' is not a number of retraces"},
        {"5:a,3:b", "frame 3 in '3:b' comes before frame 5; frames go in order"},
    };
    for (const auto& c : cases) {
        const Finished r = vga_run({"--keys", c.keys}, {"wait"});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err.rfind("vga run: --keys: " + c.message, 0), 0u) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

}  // namespace
}  // namespace vga::test
