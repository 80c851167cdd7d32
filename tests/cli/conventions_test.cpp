// The command-line conventions every tool keeps: messages that name the
// program and subcommand, usage by name, misuse 2 and failure 1, --help and
// --version, and no adapter or output made by a command that should not.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "lib/targets/targets.h"
#include "tests/support/process_output.h"
#include "tests/support/test_support.h"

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

// Standard error says `what` once.
std::function<void(const fs::path&)> said_once(std::string what) {
    return [what = std::move(what)](const fs::path& d) {
        const std::string err = read_file(d / ".stderr-kept");
        EXPECT_EQ(err.find(what), err.rfind(what)) << err;
    };
}

// The folder holds `names` and nothing else (hidden partial files
// included), but for the kept standard error.
std::function<void(const fs::path&)> only(std::vector<std::string> names) {
    return [names = std::move(names)](const fs::path& d) {
        std::vector<std::string> found = entries(d);
        std::erase(found, ".stderr-kept");
        EXPECT_EQ(found, names);
    };
}

TEST(Conventions, MessagesStatusesAndNoSilentCreation) {
    const Case cases[] = {
        // Misuse: status 2, the program and subcommand first, a pointer to --help.
        {"vga", 2, "vga: ", "Try 'vga --help'"},
        {"vga frobnicate", 2, "vga: unknown command 'frobnicate'", ""},
        {"vga --bogus", 2, "vga: unknown option '--bogus'", "Try 'vga --help'"},
        {"vga -v", 2, "vga: unknown option '-v'", ""},
        {"vga --bogus run -- true", 2, "vga: unknown option '--bogus'", ""},
        {"vga help frobnicate", 2, "vga: unknown command 'frobnicate'", ""},
        {"vga help run record", 2, "vga help: one COMMAND at most", ""},
        {"vga run --clock fast -- true", 2, "vga run: --clock: 'fast'", "Try 'vga run --help'"},
        {"vga run --adapter -- true", 2, "vga run: --adapter: 1 required PATH missing", "",
         [](const fs::path& d) { expect_absent(d / "--"); }},
        {"vga run --record '' -- true", 2, "vga run: --record: needs a value", ""},
        {"vga run --record run.bad -- true", 2, "vga run: cannot record to run.bad",
         "unknown ending '.bad'", [](const fs::path& d) { expect_absent(d / "run.bad"); }},
        {"vga run --record run.txt --scale 2 -- true", 2, "vga run: --scale applies to PNG", ""},
        {"vga run --record run.gif --scale 11 -- true", 2, "vga run: --scale: '11'", ""},
        // Standard output takes a recording in a format that streams, named.
        {"vga run --record - -- true", 2, "vga run: standard output (-) needs --format ENDING",
         ".gif"},
        {"vga run --record - --format mp4 -- true", 2,
         "vga run: --format: .mp4 cannot go to standard output", ".mkv"},
        // So does a FIFO, refused before anyone is waited for.
        {"mkfifo f.apng && vga record f.apng", 2,
         "vga record: cannot record to f.apng: a FIFO or device takes only", "not .apng"},
        // Asked for a window where there is no display: said once, and why.
        {"make-demo-picture p.img && env -u DISPLAY -u WAYLAND_DISPLAY vga run --window -- "
         "getpic p.img 1 1 1 0",
         0,
         "vga run: --window: no display (DISPLAY and WAYLAND_DISPLAY are unset); running "
         "without a window\n",
         "",
         [](const fs::path& d) {
             EXPECT_EQ(read_file(d / ".stderr-kept").find("vga run:", 1), std::string::npos);
         }},
        {"vga run --record x.gif --format txt -- true", 2,
         "vga run: --format applies to standard output", "",
         [](const fs::path& d) { expect_absent(d / "x.gif"); }},
        {"vga record --format avi -", 2, "vga record: --format: .avi cannot go to standard output",
         ""},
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
        {"vga img", 2, "vga img: IN is required", "Try 'vga img --help'"},
        {"vga img a.img b.img", 2, "vga img: IN and OUT are both .img", ""},
        {"make-demo-picture p.img && vga img p.img out.jpg", 2,
         "vga img: out.jpg: cannot write .jpg files", "Try 'vga img --help'",
         [](const fs::path& d) { expect_absent(d / "out.jpg"); }},
        {"vga-img --fill a.img b.png", 2, "vga-img: --fill applies only", ""},
        // A picture file is read front to back, its first 64,896 bytes, from a
        // FIFO too; an image must be a regular file.
        {"make-demo-picture p.img && cat p.img p.img > long.img && vga img long.img o.png", 0, "",
         "", [](const fs::path& d) { EXPECT_TRUE(fs::exists(d / "o.png")); }},
        {"make-demo-picture p.img && mkfifo f.img && { cat p.img > f.img & } && vga img f.img "
         "o.png",
         0, "", "", [](const fs::path& d) { EXPECT_TRUE(fs::exists(d / "o.png")); }},
        {"make-demo-picture p.img && vga img p.img q.png && mkfifo f.png && "
         "{ timeout 5 cat q.png > f.png 2>/dev/null & } && vga img f.png o.img",
         1, "vga img: f.png: not a regular file", "",
         [](const fs::path& d) { expect_absent(d / "o.img"); }},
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
        // A port trace that cannot be written is said once, with the reason; the
        // program goes on and keeps its own status.
        {"make-demo-picture p.img && vga run --clock virtual -- sh -c 'ulimit -f 1; "
         "VGA_TRACE=t.txt exec getpic p.img 2 2 2 0'",
         0, "getpic: port trace t.txt: cannot write: File too large; the trace stops here\n", "",
         said_once("port trace")},
        {"make-demo-picture p.img && vga run --clock virtual -- env VGA_TRACE=/dev/full getpic "
         "p.img 1 1 1 0",
         0,
         "getpic: port trace /dev/full: cannot write: No space left on device; the trace stops "
         "here\n",
         "", said_once("port trace")},
        {"make-demo-picture p.img && vga run --clock virtual -- env VGA_TRACE=no/t.txt getpic "
         "p.img 1 1 1 0",
         0, "getpic: port trace no/t.txt: cannot open: No such file or directory", "",
         said_once("port trace")},
        // A run that never starts leaves no folder it made for its recording.
        {"vga run --record od/a/ -- no-such-command", 127,
         "vga run: cannot run 'no-such-command': No such file or directory", "", only({})},
        {"mkdir od && vga run --record od/a/ -- no-such-command", 127, "vga run: cannot run", "",
         only({"od"})},
        // Failure: status 1, named.
        {"vga img missing.png out.img", 1, "vga img: ", "missing.png",
         [](const fs::path& d) { expect_absent(d / "out.img"); }},
        // Past the file size limit: the reason, and no partial file; an old file stays.
        {"make-demo-picture p.img && (ulimit -f 1; vga img p.img o.png)", 1,
         "vga img: o.png: cannot write: File too large", "", only({"p.img"})},
        {"make-demo-picture p.img && (ulimit -f 1; vga img --aspect p.img o.png)", 1,
         "vga img: o.png: cannot write: File too large", "", only({"p.img"})},
        {"make-demo-picture p.img && vga img p.img q.png && (ulimit -f 1; vga img q.png o.img)", 1,
         "vga img: o.img: cannot write: File too large", "", only({"p.img", "q.png"})},
        {"make-demo-picture p.img && echo old > o.png && (ulimit -f 1; vga img p.img o.png)", 1,
         "vga img: o.png: cannot write: File too large", "",
         [](const fs::path& d) {
             only({"o.png", "p.img"})(d);
             EXPECT_EQ(read_file(d / "o.png"), "old\n");
         }},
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
    const std::string commands[] = {"vga",      "vga run",   "vga record",  "vga state",
                                    "vga shot", "vga reset", "vga monitor", "vga img",
                                    "vga cc",   "vga-img"};
    TempDir dir;
    for (const std::string& command : commands) {
        SCOPED_TRACE(command);
        for (const char* help : {" -h", " --help"}) {
            const Result r = run_in(dir.path(), bin("").string() + command + help);
            EXPECT_EQ(r.status, 0) << r.err;
            // Usage names the program, not the path it was started by.
            EXPECT_NE(r.out.find("Usage: " + command), std::string::npos) << r.out;
            EXPECT_EQ(r.out.find(bin("").string()), std::string::npos) << r.out;
        }
        // "vga help COMMAND" is "vga COMMAND --help".
        if (command.starts_with("vga") && command != "vga-img") {
            const Result help = run_in(dir.path(), "vga help" + command.substr(3));
            EXPECT_EQ(help.status, 0) << help.err;
            EXPECT_EQ(help.out, run_in(dir.path(), command + " --help").out);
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

// Every recording target, through every door that names one: the recorders
// take it, `vga run --help`, `vga record --help`, the unknown-ending
// message, vga(1) and the completions list it; and those that stream go
// whole to standard output.

// The section of a rendered manual page from its heading `title` to the
// next heading (the next line that starts in the first column).
std::string section(const std::string& text, const std::string& title) {
    std::size_t from = text.find("\n" + title + "\n");
    if (from == std::string::npos) return "";
    std::size_t end = text.find('\n', from + 1);
    while (end != std::string::npos && end + 1 < text.size() &&
           (text[end + 1] == ' ' || text[end + 1] == '\n'))
        end = text.find('\n', end + 1);
    return text.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

TEST(Targets, EveryDoorNamesEveryTarget) {
    TempDir dir;
    const std::string run_help = run_in(dir.path(), "vga run --help").out;
    const std::string record_help = run_in(dir.path(), "vga record --help").out;
    const std::string unknown = run_in(dir.path(), "vga run --record x.bad -- true").err;
    const std::string manual =
        section(run_in(dir.path(), "MANWIDTH=80 man -l '" VGA_MAN_DIR "/vga.1'").out, "TARGETS");
    ASSERT_NE(manual, "");
    for (const TargetType& type : target_types()) {
        const std::string shown(type.shown);
        SCOPED_TRACE(shown);
        EXPECT_NE(run_help.find(" " + shown + " "), std::string::npos) << run_help;
        EXPECT_NE(record_help.find(" " + shown + " "), std::string::npos) << record_help;
        EXPECT_NE(manual.find(" " + shown + "\n"), std::string::npos) << manual;
        const std::string ending = type.kind == TargetKind::Folder ? "folder/" : shown.substr(4);
        EXPECT_NE(unknown.find(ending), std::string::npos) << unknown;

        // The recorders take it: a run recorded to it succeeds and leaves it.
        const std::string target = type.kind == TargetKind::Folder ? "d/" : "x" + shown.substr(4);
        const Result r = run_in(dir.path(), "make-demo-picture p.img && vga run --record " +
                                                target + " -- getpic p.img 1 1 1 0");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(fs::exists(dir / target)) << r.err;
    }
    // Every ending a user has been told of is still in the table.
    for (const char* ending :
         {"/", ".png", ".gif", ".html", ".mp4", ".webm", ".mkv", ".avi", ".txt"})
        EXPECT_NE(find_target_type(ending), nullptr) << ending;
}

// Both completions offer every option a subcommand's help lists.
TEST(Conventions, CompletionsOfferEveryOption) {
    const std::string bash = read_file(VGA_SOURCE_DIR "/completions/vga.bash");
    const std::string zsh = read_file(VGA_SOURCE_DIR "/completions/_vga");
    // zsh names the options most subcommands share once.
    const std::map<std::string, std::string> shared = {{"--help", "$common"},
                                                       {"--version", "$common"},
                                                       {"--adapter", "$adapter"},
                                                       {"--clock", "$clock"}};
    const std::regex option_line(R"(^ +(?:-h,)?(--[a-z-]+))");
    TempDir dir;
    for (const std::string command : {"run", "record", "monitor", "state", "shot", "reset", "cc"}) {
        SCOPED_TRACE(command);
        const std::size_t bash_at = bash.find("    " + command + ") options+=\"");
        ASSERT_NE(bash_at, std::string::npos);
        const std::string bash_line = bash.substr(bash_at, bash.find('\n', bash_at) - bash_at);
        const std::size_t zsh_at = zsh.find("    " + command + ")");
        ASSERT_NE(zsh_at, std::string::npos);
        const std::string zsh_part = zsh.substr(zsh_at, zsh.find(";;", zsh_at) - zsh_at);
        std::istringstream help(run_in(dir.path(), "vga " + command + " --help").out);
        int options = 0;
        for (std::string line; std::getline(help, line);) {
            std::smatch found;
            if (!std::regex_search(line, found, option_line)) continue;
            const std::string option = found[1];
            ++options;
            if (option != "--help" && option != "--version") {
                EXPECT_NE(bash_line.find(" " + option), std::string::npos) << "bash: " << option;
            }
            const auto common = shared.find(option);
            EXPECT_TRUE(
                zsh_part.find("'" + option + "[") != std::string::npos ||
                (common != shared.end() && zsh_part.find(common->second) != std::string::npos))
                << "zsh: " << option;
        }
        EXPECT_GE(options, 3) << "the help lists its options";
    }
}

// The completions offer the formats standard output takes, as the table has them.
TEST(Targets, CompletionsOfferTheFormatsThatStream) {
    std::string formats;
    for (const TargetType& type : target_types())
        if (type.streams)
            formats += (formats.empty() ? "" : " ") + std::string(type.ending.substr(1));
    const std::string bash = read_file(VGA_SOURCE_DIR "/completions/vga.bash");
    EXPECT_NE(bash.find("--format) COMPREPLY=($(compgen -W \"" + formats + "\""), std::string::npos)
        << formats;
    const std::string zsh = read_file(VGA_SOURCE_DIR "/completions/_vga");
    const std::string zsh_list = ":ending:(" + formats + ")";
    const std::size_t first = zsh.find(zsh_list);
    EXPECT_NE(first, std::string::npos) << formats;
    EXPECT_NE(zsh.find(zsh_list, first + 1), std::string::npos) << "vga run and vga record";
}

// What ffmpeg makes of a video: one MD5 line a decoded frame, and whether
// it reported any error.
std::string decoded_frames(const fs::path& dir, const std::string& file) {
    const Result r = run_in(dir, "ffmpeg -v error -i " + file + " -f framemd5 - | grep -v '^#'");
    EXPECT_EQ(r.err, "") << file;
    return r.out;
}

std::size_t lines(const std::string& text) { return std::count(text.begin(), text.end(), '\n'); }

TEST(Targets, ThoseThatStreamGoWholeToStandardOutput) {
    if (!testing::have_program("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
    TempDir dir;
    ASSERT_EQ(run_in(dir.path(), "make-demo-picture p.img").status, 0);
    // A command that prints: its output (not in its arguments, which a web
    // page shows) must not reach the recording.
    const std::string show = " -- sh -c 'echo from-the-$0; exec getpic p.img 3 3 3 0' command";
    ASSERT_EQ(run_in(dir.path(), "vga run --record frames.txt" + show).status, 0);
    const std::size_t frame_count = lines(read_file(dir / "frames.txt"));
    ASSERT_GT(frame_count, 5u);
    for (const TargetType& type : target_types()) {
        if (!type.streams) continue;
        const std::string ending(type.ending);
        SCOPED_TRACE(ending);
        const Result streamed =
            run_in(dir.path(), "vga run --record - --format " + ending.substr(1) + show +
                                   " > streamed" + ending);
        ASSERT_EQ(streamed.status, 0) << streamed.err;
        EXPECT_NE(streamed.err.find("from-the-command"), std::string::npos) << streamed.err;
        EXPECT_NE(streamed.err.find("vga run: recorded to standard output"), std::string::npos);
        const Result named = run_in(dir.path(), "vga run --record named" + ending + show);
        ASSERT_EQ(named.status, 0) << named.err;
        const std::string bytes = read_file(dir / ("streamed" + ending));
        EXPECT_EQ(bytes.find("from-the-command"), std::string::npos);
        switch (type.kind) {
            case TargetKind::Html:  // the same page, but for the time it was made
                EXPECT_EQ(bytes.size(), read_file(dir / ("named" + ending)).size());
                EXPECT_TRUE(bytes.ends_with("</html>\n")) << bytes.substr(bytes.size() - 20);
                break;
            case TargetKind::Video:  // every frame decodes, as from the named file
                EXPECT_EQ(lines(decoded_frames(dir.path(), "streamed" + ending)), frame_count);
                if (ending == ".mkv") {  // lossless: the very pictures
                    EXPECT_EQ(decoded_frames(dir.path(), "streamed" + ending),
                              decoded_frames(dir.path(), "named" + ending));
                }
                break;
            default:
                EXPECT_EQ(bytes, read_file(dir / ("named" + ending)));
        }
    }
}

// A reader that stops early (`| head -c 100`) ends a recording to standard
// output quietly, as GNU tools end: no message, SIGPIPE's status, the run
// stopped.  A binary recording is not written to a terminal (misuse).
TEST(Targets, StandardOutputsReaderMayStopEarlyAndATerminalTakesNoBinary) {
    TempDir dir;
    ASSERT_EQ(run_in(dir.path(), "make-demo-picture p.img && vga reset --adapter A --clock virtual")
                  .status,
              0);
    const std::string long_show = " getpic p.img 70 3000 70 0";
    for (const TargetType& type : target_types()) {
        if (!type.streams) continue;
        const std::string format(type.ending.substr(1));
        SCOPED_TRACE(format);
        // A PNG or a page is written whole at the end, before the reader can stop.
        if (type.kind != TargetKind::LastPng && type.kind != TargetKind::Html) {
            const Result run =
                run_in(dir.path(), "{ vga run --record - --format " + format + " --" + long_show +
                                       "; echo $? > status; } | head -c 100 > /dev/null");
            EXPECT_EQ(run.err, "");
            EXPECT_EQ(read_file(dir / "status"), "141\n");
            const Result record = run_in(
                dir.path(), "{ timeout 30 vga record --adapter A --format " + format +
                                " -; echo $? > status; } | head -c 100 > /dev/null & sleep 0.5; "
                                "VGA_ADAPTER=$PWD/A VGA_NO_MONITOR=1" +
                                long_show + "; wait");
            EXPECT_EQ(record.err, "");
            EXPECT_EQ(read_file(dir / "status"), "141\n");
        }

        // Through a terminal of its own, standard error kept apart.
        run_in(dir.path(),
               "script -qec 'vga run --record - --format " + format +
                   " -- getpic p.img 1 1 1 0 2>err' /dev/null > /dev/null; echo $? > status");
        const bool text = type.kind == TargetKind::Html || type.kind == TargetKind::Digest;
        EXPECT_EQ(read_file(dir / "status"), text ? "0\n" : "2\n");
        if (!text) {
            EXPECT_TRUE(starts_with(read_file(dir / "err"),
                                    "vga run: standard output is a terminal; a " +
                                        std::string(type.ending) + " recording is not written"))
                << read_file(dir / "err");
        }
    }
}

}  // namespace
}  // namespace vga::test
