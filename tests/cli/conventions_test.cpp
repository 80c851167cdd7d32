// The command-line conventions every tool keeps: messages that name the
// program and subcommand, usage by name, misuse 2 and failure 1, --help and
// --version, and no adapter or output made by a command that should not.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "process_output.h"
#include "test_support.h"

namespace vga::test {
namespace {

namespace fs = std::filesystem;

struct Result {
    int status = -1;
    std::string out, err;
};

// Runs `line` through the shell in `dir` with build/bin first on PATH and
// no display, so that nothing opens a window.
Result run_in(const fs::path& dir, const std::string& line) {
    const std::string err = (dir / ".stderr").string();
    const std::string command = "cd '" + dir.string() + "' && unset DISPLAY WAYLAND_DISPLAY && " +
                                "export PATH='" + bin("").string() + ":/usr/bin:/bin' && { " +
                                line + "; } 2>'" + err + "'";
    int status = 0;
    Result r;
    r.out = testing::run_output(command, &status);
    r.status = status;
    r.err = read_file(err);
    fs::rename(err, dir / ".stderr-kept");  // for checks that look at it whole
    return r;
}

bool starts_with(const std::string& text, const std::string& prefix) {
    return text.rfind(prefix, 0) == 0;
}

struct Case {
    const char* line;
    int status;
    const char* err_start;  // what standard error begins with ("" when it must be empty)
    const char* err_has;    // and holds somewhere
    std::function<void(const fs::path&)> check = {};  // looks at the folder afterwards
};

void expect_absent(const fs::path& file) { EXPECT_FALSE(fs::exists(file)) << file << " was made"; }

TEST(Conventions, MessagesStatusesAndNoSilentCreation) {
    const Case cases[] = {
        // Misuse: status 2, the program and subcommand first, a pointer to --help.
        {"vga", 2, "vga: ", "Try 'vga --help'"},
        {"vga frobnicate", 2, "vga: unknown command 'frobnicate'", ""},
        {"vga run --clock fast -- true", 2, "vga run: --clock: 'fast'", "Usage: vga run"},
        {"vga run --adapter -- true", 2, "vga run: option '--adapter' needs a value", "",
         [](const fs::path& d) { expect_absent(d / "--"); }},
        {"vga run --record '' -- true", 2, "vga run: option '--record' needs a value", ""},
        {"vga run --record run.bad -- true", 2, "vga run: cannot record to run.bad",
         "unknown ending '.bad'", [](const fs::path& d) { expect_absent(d / "run.bad"); }},
        {"vga run --record run.txt --scale 2 -- true", 2, "vga run: --scale applies to PNG", ""},
        {"vga run --record run.gif --scale 11 -- true", 2, "vga run: --scale: '11'", ""},
        {"vga record", 2, "vga record: target is required", ""},
        {"vga record --frames 0 x.gif", 2, "vga record: --frames", ""},
        {"vga reset --adapter A && vga record --adapter A x.bad", 2,
         "vga record: cannot record to x.bad", ""},
        {"vga reset --adapter A && ln -s A A.txt && vga record --adapter A --frames 1 A.txt", 1,
         "vga record: cannot record to A.txt: A.txt is the adapter file A", "",
         [](const fs::path& d) { EXPECT_GT(fs::file_size(d / "A"), 1000000u) << "adapter lost"; }},
        {"vga record --adapter NOPE x.gif", 1, "vga record: no adapter at NOPE", "",
         [](const fs::path& d) {
             expect_absent(d / "NOPE");
             expect_absent(d / "x.gif");
         }},
        {"vga shot", 2, "vga shot: file is required", ""},
        {"vga state --bogus", 2, "vga state: ", "--bogus"},
        {"vga monitor --size 10by10", 2, "vga monitor: ", "WIDTHxHEIGHT"},
        {"vga img", 2, "vga-img: IN is required", "Try 'vga-img --help'"},
        {"vga img a.img b.img", 2, "vga-img: IN and OUT are both .img", ""},
        {"vga-img --fill a.img b.png", 2, "vga-img: --fill applies only", ""},
        {"make-demo-picture --frobnicate", 2, "make-demo-picture: --frobnicate: unknown option", "",
         [](const fs::path& d) { expect_absent(d / "--frobnicate"); }},
        {"make-demo-picture ''", 2, "make-demo-picture: ", "empty file name"},
        // Read-only commands refuse a missing or empty adapter and make none.
        {"vga state --adapter NOPE", 1,
         "vga state: no adapter at NOPE; 'vga reset --adapter NOPE' makes one", "",
         [](const fs::path& d) { expect_absent(d / "NOPE"); }},
        {": > EMPTY && vga state --adapter EMPTY", 1, "vga state: no adapter at EMPTY", "",
         [](const fs::path& d) { EXPECT_EQ(fs::file_size(d / "EMPTY"), 0u); }},
        {"vga shot --adapter NOPE x.png", 1, "vga shot: no adapter at NOPE", "",
         [](const fs::path& d) {
             expect_absent(d / "NOPE");
             expect_absent(d / "x.png");
         }},
        {"vga monitor --adapter NOPE", 1, "vga monitor: no adapter at NOPE", "",
         [](const fs::path& d) { expect_absent(d / "NOPE"); }},
        {"VGA_ADAPTER=$PWD/NOPE vga state", 1, "vga state: no adapter at ", "NOPE",
         [](const fs::path& d) { expect_absent(d / "NOPE"); }},
        // Endings in any case; an existing folder with or without '/'.
        {"vga run --record RUN.GIF -- true", 0, "vga run: recorded to RUN.GIF", "",
         [](const fs::path& d) { EXPECT_EQ(read_file(d / "RUN.GIF").substr(0, 6), "GIF89a"); }},
        {"make-demo-picture p.img && mkdir frames && vga run --record frames -- getpic p.img 1 1 1 "
         "0",
         0, "vga run: recorded to frames", "",
         [](const fs::path& d) { EXPECT_TRUE(fs::exists(d / "frames/000001.png")); }},
        // A paced run that nothing shows or records says so, once; others do not.
        {"make-demo-picture p.img && vga run -- getpic p.img 2 2 2 0", 0,
         "vga run: this run shows nowhere", "--clock virtual",
         [](const fs::path& d) {
             const std::string err = read_file(d / ".stderr-kept");
             EXPECT_EQ(err.find("shows nowhere"), err.rfind("shows nowhere")) << err;
         }},
        {"make-demo-picture p.img && vga run --clock virtual -- getpic p.img 2 2 2 0", 0, "", ""},
        {"make-demo-picture p.img && vga run -- true", 0, "", ""},
        // Commands vga starts find the programs beside it, though not on PATH.
        {"make-demo-picture p.img && PATH=/usr/bin:/bin \"$(command -v vga)\" run --clock virtual "
         "-- getpic p.img 1 1 1 0",
         0, "", ""},
        // Commands that make an adapter still do.
        {"vga reset --adapter NEW && vga state --adapter NEW", 0, "", "",
         [](const fs::path& d) { EXPECT_TRUE(fs::exists(d / "NEW")); }},
        {"vga monitor --scale 0", 2, "vga monitor: --scale", ""},
        // The programs name themselves when the adapter fails them.
        {"echo junk > J && VGA_ADAPTER=$PWD/J VGA_NO_MONITOR=1 getpic p.img 1 1 1 0", 3,
         "getpic: adapter ", "not a virtual adapter"},
        {"make-demo-picture p.img && echo junk > J && VGA_ADAPTER=$PWD/J VGA_NO_MONITOR=1 EmberOut "
         "p.img 1",
         3, "EmberOut: adapter ", "not a virtual adapter"},
        // Failure: status 1, named.
        {"vga img missing.png out.img", 1, "vga-img: ", "missing.png",
         [](const fs::path& d) { expect_absent(d / "out.img"); }},
        // Help on standard output, status 0, no file written.
        {"make-demo-picture --help", 0, "", "",
         [](const fs::path& d) { expect_absent(d / "--help"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        TempDir dir;
        const Result r = run_in(dir.path(), c.line);
        EXPECT_EQ(r.status, c.status) << r.err;
        if (*c.err_start == 0 && *c.err_has == 0)
            EXPECT_EQ(r.err, "");
        else
            EXPECT_TRUE(starts_with(r.err, c.err_start)) << r.err;
        EXPECT_NE(r.err.find(c.err_has), std::string::npos) << r.err;
        if (c.check) c.check(dir.path());
    }
}

TEST(Conventions, HelpAndVersionOnEveryCommand) {
    const std::string commands[] = {"vga",         "vga run",  "vga record",
                                    "vga state",   "vga shot", "vga reset",
                                    "vga monitor", "vga img",  "vga-img"};
    TempDir dir;
    for (const std::string& command : commands) {
        SCOPED_TRACE(command);
        for (const char* help : {" -h", " --help"}) {
            const Result r = run_in(dir.path(), bin("").string() + command + help);
            EXPECT_EQ(r.status, 0) << r.err;
            // Usage names the program, not the path it was started by.
            EXPECT_NE(
                r.out.find("Usage: " + std::string(command == "vga img" ? "vga-img" : command)),
                std::string::npos)
                << r.out;
            EXPECT_EQ(r.out.find(bin("").string()), std::string::npos) << r.out;
        }
        const Result v = run_in(dir.path(), command + " --version");
        EXPECT_EQ(v.status, 0) << v.err;
        const std::string program =
            command.starts_with("vga-img") || command == "vga img" ? "vga-img " : "vga ";
        EXPECT_TRUE(starts_with(v.out, program + VGA_VERSION)) << v.out;
    }
    for (const char* tool : {"vga", "vga-img"})
        EXPECT_EQ(run_in(dir.path(), std::string(tool) + " --version").err, "");
}

}  // namespace
}  // namespace vga::test
