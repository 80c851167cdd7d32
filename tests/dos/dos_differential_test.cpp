// The DOS build in DOSBox against the host build on a fresh virtual adapter:
// each row runs the same steps on both, from text mode, and compares the
// exit status, both streams and the display left after every step.  The
// rows of one test share one DOSBox session.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <map>
#include <sstream>

#include "tests/dos/dos_harness.h"

namespace vga::test {
namespace {

// One command of a row. The arguments go unchanged to both builds, so file names are in capitals:
// the host looks them up as spelled.
struct Step {
    std::string program;  // the host program's name
    std::vector<std::string> args;
};

// Steps that build on each other: each starts from the display the one before it left. Separate
// rows share no display.
struct Row {
    std::string name;
    std::vector<Step> steps;
};

// The examples as the build lists them (separated by colons), each NAME.COM
// in upper case.
std::vector<std::string> examples() {
    std::vector<std::string> names;
    std::istringstream list(VGA_EXAMPLES);
    for (std::string name; std::getline(list, name, ':');) names.push_back(name);
    return names;
}

const std::map<std::string, std::string> kDosName = [] {
    std::map<std::string, std::string> names = {
        {"getpic", "GETPIC.COM"}, {"getpic-blank", "GETPICB.COM"}, {"EmberOut", "EMBEROUT.COM"}};
    for (const std::string& example : examples()) {
        std::string dos = example;
        for (char& c : dos) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        names[example] = dos + ".COM";
    }
    return names;
}();

// The Linux build of a program: the examples are built apart from the programs.
std::filesystem::path host_program(const std::string& name) {
    const std::filesystem::path example = std::filesystem::path(VGA_EXAMPLES_DIR) / name;
    return std::filesystem::exists(example) ? example : bin(name);
}

// Every component byte 0..255 in every position, so fades show every level.
std::vector<std::uint8_t> test_picture(std::size_t size = 64896) {
    std::vector<std::uint8_t> pal(768), px(64000);
    // 37 is odd, so i * 37 modulo 256 also takes each value once: i = 7 gives 259, stored as 3.
    for (int i = 0; i < 256; ++i) {
        pal[3 * i] = static_cast<std::uint8_t>(i);
        pal[3 * i + 1] = static_cast<std::uint8_t>(255 - i);
        pal[3 * i + 2] = static_cast<std::uint8_t>((i * 37) & 0xFF);
    }
    // The cast keeps the sum modulo 256. A pixel differs from its right neighbour by 7 and from
    // the one below by 193 (320 * 7 + 1 = 2241), so a shifted or skipped row shows up in the
    // comparison.
    for (int i = 0; i < 64000; ++i) px[i] = static_cast<std::uint8_t>(i * 7 + i / 320);
    return picture_file(pal, px, size);
}

// The caller supplies the writing, so the host directory and the DOS drive get identical bytes.
// NOPE.IMG is deliberately not among them.
void write_pictures(
    const std::function<void(const std::string&, const std::vector<std::uint8_t>&)>& write) {
    write("PIC.IMG", test_picture());
    write("SHORT.IMG", test_picture(100));
}

// Names a step's DOS result: row 2, step 1 gives R21. Unique only while a row has at most ten
// steps, as an eleventh in row 0 would be R10, the first of row 1.
std::string tag(std::size_t row, std::size_t step) { return "R" + std::to_string(row * 10 + step); }

struct HostStep {
    int status;
    std::string out, err;
    DisplayState display;
};

std::vector<HostStep> run_on_adapter(const Row& row) {
    TempDir dir;
    write_pictures([&](const std::string& name, const std::vector<std::uint8_t>& bytes) {
        write_file(dir / name, bytes);
    });
    const std::filesystem::path adapter = dir / "adapter";
    std::vector<HostStep> steps;
    for (const Step& step : row.steps) {
        // The command right after the options, without "--": older vga run
        // passed a "--" on to the command as a last argument.
        std::vector<std::string> argv = {bin("vga"),
                                         "run",
                                         "--adapter",
                                         adapter.string(),
                                         "--clock",
                                         "virtual",
                                         host_program(step.program)};
        argv.insert(argv.end(), step.args.begin(), step.args.end());
        HostStep s;
        s.status = run_process(argv, dir.path(), {"VGA_NO_MONITOR=1"}, dir / "out", dir / "err",
                               std::chrono::seconds(60));
        s.out = read_file(dir / "out");
        s.err = read_file(dir / "err");
        AdapterFile file = AdapterFile::open(adapter);
        s.display = adapter_display(file.state());
        steps.push_back(std::move(s));
    }
    return steps;
}

void compare_table(const std::vector<Row>& rows) {
    DosDrive drive;
    for (const auto& [host, dos] : kDosName) drive.add_program(dos);
    write_pictures([&](const std::string& name, const std::vector<std::uint8_t>& bytes) {
        drive.write(name, bytes);
    });
    std::vector<std::string> commands;
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t s = 0; s < rows[r].steps.size(); ++s) {
            // Only a row's first step gets -3; later ones must keep the display they inherit.
            // Arguments are joined by spaces, so none may contain one.
            std::string line = "DOSRUN " + std::string(s == 0 ? "-3 " : "") + tag(r, s) + " " +
                               kDosName.at(rows[r].steps[s].program);
            for (const std::string& a : rows[r].steps[s].args) line += " " + a;
            commands.push_back(line);
        }
    // All rows run here in one go; the results below are then fetched by tag.
    drive.run(commands);

    for (std::size_t r = 0; r < rows.size(); ++r) {
        const std::vector<HostStep> host = run_on_adapter(rows[r]);
        for (std::size_t s = 0; s < host.size(); ++s) {
            SCOPED_TRACE(rows[r].name + ", step " + std::to_string(s + 1));
            const DosRun dos = drive.result(tag(r, s));
            EXPECT_EQ(dos.status, host[s].status);
            EXPECT_EQ(dos.out, host[s].out);
            EXPECT_EQ(dos.err, host[s].err);
            // Compared as text, so that a failure prints what differs.
            EXPECT_EQ(display_differences(dos.display, host[s].display), "");
        }
    }
}

// One single-step row for each set of counts: "3 2 3 0" becomes the arguments PIC.IMG 3 2 3 0.
std::vector<Row> shows(const std::string& program) {
    std::vector<Row> rows;
    for (const char* counts : {"0 0 0 0", "3 2 3 0", "2 0 70 0", "1 1 1 1"}) {
        std::vector<std::string> args = {"PIC.IMG"};
        std::istringstream words(counts);
        for (std::string w; words >> w;) args.push_back(w);
        rows.push_back({program + " " + counts, {{program, args}}});
    }
    return rows;
}

TEST(DosDifferential, GetpicShows) {
    std::vector<Row> rows = shows("getpic");
    const std::vector<Row> blank = shows("getpic-blank");
    // Eight rows in one table, tagged R0 to R70, so both programs share a DOSBox session.
    rows.insert(rows.end(), blank.begin(), blank.end());
    compare_table(rows);
}

TEST(DosDifferential, RefusalsAndShortFiles) {
    compare_table({
        {"getpic, too few arguments", {{"getpic", {"PIC.IMG", "1", "1", "1"}}}},
        {"getpic, a 100-byte picture", {{"getpic", {"SHORT.IMG", "1", "1", "1", "0"}}}},
        {"getpic-blank, a 100-byte picture", {{"getpic-blank", {"SHORT.IMG", "1", "0", "0", "0"}}}},
        {"getpic, a missing file", {{"getpic", {"NOPE.IMG", "0", "0", "0", "0"}}}},
        {"getpic, a refused count", {{"getpic", {"PIC.IMG", "-1", "0", "0", "0"}}}},
        {"EmberOut, a missing file", {{"EmberOut", {"NOPE.IMG", "5"}}}},
        {"EmberOut, too few arguments", {{"EmberOut", {"PIC.IMG"}}}},
    });
}

// getpic with zero counts first puts up the picture that EmberOut then starts from; both steps are
// compared.
TEST(DosDifferential, EmberOutAfterGetpic) {
    std::vector<Row> rows;
    for (const char* count : {"0", "5", "40"})
        rows.push_back(
            {std::string("EmberOut ") + count + " after getpic",
             {{"getpic", {"PIC.IMG", "0", "0", "0", "0"}}, {"EmberOut", {"PIC.IMG", count}}}});
    // The pixels the file does not reach come from calloc: 0 on both.
    rows.push_back(
        {"EmberOut 5 with a 100-byte picture after getpic",
         {{"getpic", {"PIC.IMG", "0", "0", "0", "0"}}, {"EmberOut", {"SHORT.IMG", "5"}}}});
    compare_table(rows);
}

// Each example after 1, 7 and 60 retraces, and its refusal of a count that is
// not a number.
TEST(DosDifferential, Examples) {
    std::vector<Row> rows;
    ASSERT_GE(examples().size(), 5u);
    for (const std::string& example : examples()) {
        for (const char* frames : {"1", "7", "60"})
            rows.push_back({example + " " + frames, {{example, {frames}}}});
        rows.push_back({example + " 5x", {{example, {"5x"}}}});
    }
    compare_table(rows);
}

// A user's program built by vga cc for both machines: the .COM in DOSBox
// and the Linux build on the adapter end alike, C and C++.
TEST(DosDifferential, AProgramBuiltByVgaCc) {
    TempDir dir;
    const std::string source =
        read_file(std::filesystem::path(VGA_SOURCE_DIR) / "tests/support/bands.c");
    DosDrive drive;
    std::vector<std::string> commands;
    const std::vector<std::string> files = {"bands.c", "bands.cpp"};
    for (std::size_t i = 0; i < files.size(); ++i) {
        std::ofstream(dir / files[i]) << source;
        const std::string com = "BANDS" + std::to_string(i) + ".COM";
        for (const std::vector<std::string>& build :
             {std::vector<std::string>{bin("vga"), "cc", files[i], "-o",
                                       "linux" + std::to_string(i)},
              std::vector<std::string>{bin("vga"), "cc", "--dos", files[i], "-o", com}}) {
            const Finished built =
                run_to_end(build, ProcessOptions{.env = {}, .folder = dir.path()});
            ASSERT_EQ(built.status, 0) << built.err;
        }
        const std::string bytes = read_file(dir / com);
        drive.write(com, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        commands.push_back("DOSRUN -3 R" + std::to_string(i) + " " + com + " 9 one two");
    }
    drive.run(commands);
    for (std::size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i]);
        const std::filesystem::path adapter = dir / "adapter";
        std::filesystem::remove(adapter);
        const int status = run_process(
            {bin("vga"), "run", "--adapter", adapter.string(), "--clock", "virtual",
             (dir / ("linux" + std::to_string(i))).string(), "9", "one", "two"},
            dir.path(), {"VGA_NO_MONITOR=1"}, dir / "out", dir / "err", std::chrono::seconds(60));
        const DosRun dos = drive.result("R" + std::to_string(i));
        EXPECT_EQ(dos.status, status);
        EXPECT_EQ(dos.out, read_file(dir / "out"));
        EXPECT_EQ(dos.out, "[one][two] 2\n");
        AdapterFile file = AdapterFile::open(adapter);
        EXPECT_EQ(display_differences(dos.display, adapter_display(file.state())), "");
    }
}

}  // namespace
}  // namespace vga::test
