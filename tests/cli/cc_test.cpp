// vga cc as a user meets it: a program of theirs built and run on the
// adapter, in C and C++; compile errors, missing compilers, misuse.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/support/test_support.h"

namespace vga::test {
namespace {

namespace fs = std::filesystem;

const fs::path kBands = fs::path(VGA_SOURCE_DIR) / "tests/support/bands.c";

std::vector<std::string> vga_cc(std::vector<std::string> args) {
    args.insert(args.begin(), {bin("vga").string(), "cc"});
    return args;
}

ProcessOptions in(const TempDir& dir) {
    ProcessOptions options;
    options.folder = dir.path();
    return options;
}

void write_text(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

TEST(CcTest, AProgramBuiltForLinuxRunsOnTheAdapterWithItsArgumentsAsGiven) {
    TempDir dir;
    fs::copy_file(kBands, dir / "bands.c");
    // No shell between vga cc and the compiler: the quotes, the ';' and
    // the '$' reach it as written.
    const Finished built = run_to_end(
        vga_cc({"bands.c", "-DGREETING=\"hello; $HOME\"", "-Wall", "-Wextra", "-Werror"}), in(dir));
    ASSERT_EQ(built.status, 0) << built.err;
    EXPECT_EQ(built.err, "");
    ASSERT_TRUE(fs::exists(dir / "bands"));  // the source's name without its suffix

    TestAdapter adapter;
    const ProgramRun run = adapter.run({(dir / "bands").string(), "5", "a b", "*"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "hello; $HOME\n[a b][*] 2\n");
    ASSERT_EQ(run.frames.size(), 5u);
    EXPECT_FALSE(run.frames[3] == run.frames[4]);
}

// Every standard the interface promises builds warning-free, for each
// machine whose compiler this build has.
TEST(CcTest, CAndCxxSourcesBuildCleanlyInEveryStandard) {
    TempDir dir;
    const std::string source = read_file(kBands);
    struct Case {
        std::string file, standard;
    };
    for (const Case& c : {Case{"bands.c", "-std=c99"}, Case{"bands.c", "-std=c17"},
                          Case{"bands.cpp", "-std=c++17"}, Case{"bands.cpp", "-std=c++20"}}) {
        SCOPED_TRACE(c.file + " " + c.standard);
        write_text(dir / c.file, source);
        const Finished linux = run_to_end(
            vga_cc({c.file, c.standard, "-pedantic", "-Wall", "-Wextra", "-Werror", "-o", "linux"}),
            in(dir));
        EXPECT_EQ(linux.status, 0) << linux.err;
        TestAdapter adapter;
        EXPECT_EQ(adapter.run({(dir / "linux").string(), "2", "x"}).out, "[x] 1\n");
        if (!VGA_DOS_BUILD) continue;
        const Finished dos =
            run_to_end(vga_cc({"--dos", c.file, c.standard, "-Werror", "-o", "DOS.COM"}), in(dir));
        EXPECT_EQ(dos.status, 0) << dos.err;
        EXPECT_GT(fs::file_size(dir / "DOS.COM"), 1000u);
    }
}

// A failed build says what the compiler said, ends with its status and
// leaves no output, not even in place of an older one.
TEST(CcTest, ACompileErrorGivesTheCompilersWordsAndStatusAndNoOutput) {
    TempDir dir;
    write_text(dir / "broken.c", "#include \"vga.h\"\nint main(void) { return missing; }\n");
    for (const std::string machine : {"", "--dos", "--web"}) {
        SCOPED_TRACE(machine);
        if ((machine == "--dos" && !VGA_DOS_BUILD) || (machine == "--web" && !VGA_WEB_KIT))
            continue;
        write_text(dir / "out", "an older build");
        std::vector<std::string> args = {"broken.c", "-o", "out"};
        if (!machine.empty()) args.insert(args.begin(), machine);
        const Finished built = run_to_end(vga_cc(args), in(dir));
        EXPECT_EQ(built.status, 1);
        EXPECT_NE(built.err.find("broken.c:2:"), std::string::npos) << built.err;
        EXPECT_EQ(built.err.find("vga cc:"), std::string::npos) << built.err;
        EXPECT_NE(built.err.find("undeclared"), std::string::npos) << built.err;
        EXPECT_EQ(read_file(dir / "out"), "an older build");
        EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"broken.c", "out"}));
    }
}

TEST(CcTest, AMissingCompilerIsNamedWithItsPackage) {
    TempDir dir;
    fs::create_directory(dir / "empty");
    write_text(dir / "prog.c", "int main(void) { return 0; }\n");
    struct Case {
        std::string machine, message;
    };
    for (const Case& c :
         {Case{"",
               "vga cc: a Linux build needs a C compiler: no cc on PATH (Debian's gcc "
               "package brings it)\n"},
          Case{"--dos",
               "vga cc: a DOS build needs GCC's -m16: no gcc on PATH (Debian's gcc "
               "package brings it)\n"},
          Case{"--web",
               "vga cc: a web build needs emscripten: no emcc on PATH (Debian's "
               "emscripten package brings it)\n"}}) {
        SCOPED_TRACE(c.machine);
        std::vector<std::string> args = {"prog.c"};
        if (!c.machine.empty()) args.insert(args.begin(), c.machine);
        ProcessOptions options = in(dir);
        options.env = {"PATH=" + (dir / "empty").string()};
        const Finished built = run_to_end(vga_cc(args), options);
        EXPECT_EQ(built.status, 1);
        // A build without the DOS runtime or the web kit says so instead.
        if (built.err.find("is not where") == std::string::npos &&
            built.err.find("without the DOS runtime") == std::string::npos) {
            EXPECT_EQ(built.err, c.message);
        }
        EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"empty", "prog.c"}));
    }
}

// A signal that ends vga cc ends the compiler with it, and nothing of the
// build is left behind.
TEST(CcTest, ASignalEndsTheBuildAndLeavesNothing) {
    TempDir dir;
    fs::create_directory(dir / "bin");
    // A compiler that writes part of its output, then takes its time.
    write_text(dir / "bin/cc",
               "#!/bin/sh\nwhile [ \"$1\" != -o ]; do shift; done\necho part > \"$2\"\n"
               "exec sleep 60\n");
    fs::permissions(dir / "bin/cc", fs::perms::owner_all);
    write_text(dir / "prog.c", "int main(void) { return 0; }\n");
    ProcessOptions options = in(dir);
    options.env = {"PATH=" + (dir / "bin").string() + ":/usr/bin:/bin"};
    MarkedProcess build(vga_cc({"prog.c"}), options);
    const auto started = std::chrono::steady_clock::now();
    while (entries(dir.path()).size() < 3 &&
           std::chrono::steady_clock::now() - started < std::chrono::seconds(10))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(entries(dir.path()).size(), 3u) << "the compiler wrote nothing";
    build.signal(SIGTERM);  // to vga cc alone
    EXPECT_EQ(build.wait(), 128 + SIGTERM);
    EXPECT_TRUE(build.none_left_within(std::chrono::seconds(5)));
    EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"bin", "prog.c"}));
}

TEST(CcTest, MisuseIsStatusTwo) {
    TempDir dir;
    write_text(dir / "prog.c", "int main(void) { return 0; }\n");
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    for (const Case& c :
         {Case{{}, "vga cc: no SOURCE (a .c, .cc, .cpp or .cxx file) given\n"},
          Case{{"-O2", "-o", "x"}, "no SOURCE"},
          Case{{"--dos", "--web", "prog.c"}, "--dos excludes --web"}, Case{{"prog.c", "-o"}, "-o"},
          Case{{"--web", "my prog.c"}, "'my prog' cannot name a program"},
          Case{{"prog.c", "-o", "./prog.c"}, "would replace the source prog.c"}}) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const Finished built = run_to_end(vga_cc(c.args), in(dir));
        EXPECT_EQ(built.status, 2);
        EXPECT_NE(built.err.find(c.message), std::string::npos) << built.err;
        EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"prog.c"});
        EXPECT_EQ(read_file(dir / "prog.c"), "int main(void) { return 0; }\n");
    }
}

}  // namespace
}  // namespace vga::test
