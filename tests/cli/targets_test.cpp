// Every recording target, through every door that names one: the recorders
// take it, `vga run --help`, `vga record --help`, the unknown-ending
// message and vga(1) list it; and those that stream go whole to standard
// output.
#include "targets.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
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

// Runs `line` through the shell in `dir`, build/bin first on PATH.
Result sh(const fs::path& dir, const std::string& line) {
    const fs::path err = dir / ".stderr";
    int status = 0;
    Result r;
    r.out = testing::run_output("cd '" + dir.string() + "' && export PATH='" + bin("").string() +
                                    ":/usr/bin:/bin' && { " + line + "; } 2>'" + err.string() + "'",
                                &status);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.err = read_file(err);
    return r;
}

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
    const std::string run_help = sh(dir.path(), "vga run --help").out;
    const std::string record_help = sh(dir.path(), "vga record --help").out;
    const std::string unknown = sh(dir.path(), "vga run --record x.bad -- true").err;
    const std::string manual =
        section(sh(dir.path(), "MANWIDTH=80 man -l '" VGA_MAN_DIR "/vga.1'").out, "TARGETS");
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
        const Result r = sh(dir.path(), "make-demo-picture p.img && vga run --record " + target +
                                            " -- getpic p.img 1 1 1 0");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(fs::exists(dir / target)) << r.err;
    }
    // Every ending a user has been told of is still in the table.
    for (const char* ending :
         {"/", ".png", ".gif", ".html", ".mp4", ".webm", ".mkv", ".avi", ".txt"})
        EXPECT_NE(find_target_type(ending), nullptr) << ending;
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
    const Result r = sh(dir, "ffmpeg -v error -i " + file + " -f framemd5 - | grep -v '^#'");
    EXPECT_EQ(r.err, "") << file;
    return r.out;
}

std::size_t lines(const std::string& text) { return std::count(text.begin(), text.end(), '\n'); }

TEST(Targets, ThoseThatStreamGoWholeToStandardOutput) {
    if (!testing::have_program("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
    TempDir dir;
    ASSERT_EQ(sh(dir.path(), "make-demo-picture p.img").status, 0);
    // A command that prints: its output (not in its arguments, which a web
    // page shows) must not reach the recording.
    const std::string show = " -- sh -c 'echo from-the-$0; exec getpic p.img 3 3 3 0' command";
    ASSERT_EQ(sh(dir.path(), "vga run --record frames.txt" + show).status, 0);
    const std::size_t frame_count = lines(read_file(dir / "frames.txt"));
    ASSERT_GT(frame_count, 5u);
    for (const TargetType& type : target_types()) {
        if (!type.streams) continue;
        const std::string ending(type.ending);
        SCOPED_TRACE(ending);
        const Result streamed = sh(dir.path(), "vga run --record - --format " + ending.substr(1) +
                                                   show + " > streamed" + ending);
        ASSERT_EQ(streamed.status, 0) << streamed.err;
        EXPECT_NE(streamed.err.find("from-the-command"), std::string::npos) << streamed.err;
        EXPECT_NE(streamed.err.find("vga run: recorded to standard output"), std::string::npos);
        const Result named = sh(dir.path(), "vga run --record named" + ending + show);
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

}  // namespace
}  // namespace vga::test
