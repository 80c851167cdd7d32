// The vga command as a user runs it: its outputs, files and exit statuses.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <tuple>

#include "adapter/frame_stream.h"
#include "tests/support/process_output.h"
#include "tests/support/test_support.h"

namespace vga::test {
namespace {

// Runs the built vga command through a shell and checks what a user would see: exit status,
// printed text and the files left behind. A fixture gives each test a fresh adapter, a temporary
// folder and a generated picture, and the getpic program plays that picture so that there are
// frames to record. Recordings and shots are read back with libpng and compared with values worked
// out from the picture's known bytes. Refusals are checked from two sides: the message and status,
// and proof that the command never started or that existing files kept their content.
struct Shell {
    int status;
    std::string out;
};

// Runs a shell line, standard error joined to the output.
Shell sh(const std::string& line) {
    int status = 0;
    // The redirection is appended as text, so in a compound line such as "ulimit -f 1; vga ..." it
    // binds to the last command alone.
    std::string out = testing::run_output(line + " 2>&1", &status);
    return {status, out};
}

std::string vga() { return bin("vga").string(); }

// What the tests compare of a decoded PNG. The defaults cannot pass for a real picture: a file
// that does not open leaves width 0 and colour type -1, which fail the comparisons. The pixel at
// column x, row y is index[y * width + x], so index[1000] in a picture 320 wide is row 3, column
// 40.
struct Png {
    png_uint_32 width = 0, height = 0, x_ppu = 0, y_ppu = 0;
    int color_type = -1, bit_depth = 0, num_palette = 0;
    std::vector<png_color> palette;
    std::vector<std::uint8_t> index;
};

Png read_png(const std::filesystem::path& path) {
    Png result;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return result;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back here with a non-zero value. The reading is then
    // skipped, and control still reaches the calls that free the structs and close the file.
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, f);
        // The header has to be read before the getters below have anything to return.
        png_read_info(png, info);
        result.width = png_get_image_width(png, info);
        result.height = png_get_image_height(png, info);
        result.color_type = png_get_color_type(png, info);
        result.bit_depth = png_get_bit_depth(png, info);
        int unit = 0;
        png_get_pHYs(png, info, &result.x_ppu, &result.y_ppu, &unit);
        png_colorp pal = nullptr;
        png_get_PLTE(png, info, &pal, &result.num_palette);
        // Without a palette chunk, pal stays null and the count 0, so this leaves an empty
        // palette.
        result.palette.assign(pal, pal + result.num_palette);
        // One byte is reserved for each pixel, which fits 8-bit paletted rows. No transformation
        // is requested from libpng, so the bytes stored are the palette indices themselves.
        result.index.resize(result.width * result.height);
        for (png_uint_32 y = 0; y < result.height; ++y)
            png_read_row(png, result.index.data() + y * result.width, nullptr);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return result;
}

class VgaCommandTest : public ::testing::Test {
  protected:
    VgaCommandTest() {
        std::vector<std::uint8_t> pal(768), px(kPixelBytes);
        // The cast wraps at 256, so entry n starts with the byte 3n modulo 256 and neighbouring
        // entries differ.
        for (int i = 0; i < 768; ++i) pal[i] = static_cast<std::uint8_t>(i);
        // Entry 255 is made full white so that a fade can be followed on one channel: its value is
        // then the fade's own level.
        pal[765] = pal[766] = pal[767] = 255;
        // 251 does not divide the row length of 320, so rows do not repeat one another and a
        // shifted or misplaced row shows. Pixel 1000 holds 1000 - 3 * 251 = 247.
        for (int i = 0; i < kPixelBytes; ++i) px[i] = static_cast<std::uint8_t>(i % 251);
        write_file(picture_, picture_file(pal, px));
    }
    // The leading space lets the option be appended straight after a subcommand.
    std::string on_adapter() const { return " --adapter " + adapter_.path().string(); }
    TestAdapter adapter_;
    TempDir dir_;
    // Members are initialised in the order they are declared, so this must stay below dir_, whose
    // path it uses.
    std::filesystem::path picture_ = dir_ / "p.img";
};

TEST_F(VgaCommandTest, RecordsEveryFrameAsPalettedPngsAtFourToThree) {
    const auto out = dir_ / "frames";
    // The slash at the end makes the target a folder of numbered PNGs. The three fade and hold
    // counts add up to the frames expected: 70 + 140 + 70 = 280.
    const Shell run = sh(vga() + " run --clock virtual --record " + out.string() + "/ -- " +
                         bin("getpic").string() + " " + picture_.string() + " 70 140 70 0");
    ASSERT_EQ(run.status, 0) << run.out;
    int files = 0;
    for (auto& e : std::filesystem::directory_iterator(out))
        files += e.path().extension() == ".png";
    EXPECT_EQ(files, 280);
    const Png f50 = read_png(out / "000050.png");
    EXPECT_EQ(f50.width, 320u);
    EXPECT_EQ(f50.height, 200u);
    EXPECT_EQ(f50.color_type, PNG_COLOR_TYPE_PALETTE);
    EXPECT_EQ(f50.bit_depth, 8);
    EXPECT_EQ(f50.x_ppu * 5, f50.y_ppu * 6);  // pixels 1.2 times taller than wide
    // This must stop the test on a mismatch, since the next line reads entry 255.
    ASSERT_EQ(f50.num_palette, 256);
    // The DAC level 45 is on a scale of 0 to 63; widened to 8 bits it is 45 * 4 + 45 / 16 = 180 +
    // 2 = 182.
    EXPECT_EQ(f50.palette[255].red, 182);  // 63 * 50 / 70 = 45, expanded
    EXPECT_EQ(f50.index[1000], 1000 % 251);
    // Frame 70 ends the fade-in: 63 * 70 / 70 = 63, which widens to 255.
    EXPECT_EQ(read_png(out / "000070.png").palette[255].red, 255);
    // Names count from 1, so 280 frames end at 000280.png.
    EXPECT_FALSE(std::filesystem::exists(out / "000281.png"));

    // A shorter recording into the same folder leaves it holding that one
    // alone, and nothing else of the folder's is touched.
    write_file(out / "notes.txt", {'k'});
    // Four digits instead of six: a numbered PNG, but not a name this recording gives its frames.
    write_file(out / "0001.png", {'k'});
    ASSERT_EQ(sh(vga() + " run --clock virtual --record " + out.string() + "/ -- " +
                 bin("getpic").string() + " " + picture_.string() + " 2 0 1 0")
                  .status,
              0);
    // The second run shows 2 + 0 + 1 = 3 frames, so 000004.png up to 000280.png from the first run
    // must be gone.
    EXPECT_TRUE(std::filesystem::exists(out / "000003.png"));
    EXPECT_FALSE(std::filesystem::exists(out / "000004.png"));
    EXPECT_FALSE(std::filesystem::exists(out / "000280.png"));
    EXPECT_TRUE(std::filesystem::exists(out / "notes.txt"));
    EXPECT_TRUE(std::filesystem::exists(out / "0001.png"));
}

TEST_F(VgaCommandTest, AFolderRecordingTouchesNoFileItDidNotWrite) {
    namespace fs = std::filesystem;
    const fs::path out = dir_ / "mine";
    fs::create_directory(out);
    // Near misses of the recorder's own names: other digit counts, a number too large for a 64-bit
    // integer, a temporary name with no frame number, and a list suffix of seven characters
    // instead of six. 000500.png has the exact form of a frame name, but neither run gets that
    // far, so it must survive as well.
    const std::vector<std::string> theirs = {
        "notes.txt",   "20230815.png",      "000500.png",         "99999999999999999999999.png",
        "0000001.png", ".notes.aBc123.png", ".000500.aBc123.png", "..vga-frames.aBc1234"};
    for (const std::string& name : theirs) write_file(out / name, {'k'});
    const auto record = [&](const char* fade_in) {
        return sh(vga() + " run --clock virtual --record " + out.string() + "/ -- " +
                  bin("getpic").string() + " " + picture_.string() + " " + fade_in + " 0 1 0");
    };
    // The first run writes 20 + 1 = 21 frames and the second 2 + 1 = 3. The second therefore has
    // to delete 000004.png to 000021.png while sparing the names above.
    for (const char* fade_in : {"20", "2"}) {
        SCOPED_TRACE(fade_in);
        const Shell run = record(fade_in);
        EXPECT_EQ(run.status, 0) << run.out;
        for (const std::string& name : theirs) EXPECT_EQ(read_file(out / name), "k") << name;
    }
    EXPECT_TRUE(fs::exists(out / "000003.png"));
    EXPECT_FALSE(fs::exists(out / "000004.png"));

    // A file of someone else's under the name of a frame to come stops the
    // recording there, untouched.  (What a recording killed while writing a
    // frame or the list left under a temporary name goes.)
    write_file(out / "000004.png", {'k'});
    write_file(out / ".000002.aBc123.png", {'c', 'u', 't'});
    write_file(out / "..vga-frames.aBc123", {'c', 'u', 't'});
    // This run would show 5 + 1 = 6 frames, so it reaches the occupied fourth name.
    const Shell blocked = record("5");
    EXPECT_EQ(blocked.status, 1);
    EXPECT_NE(blocked.out.find((out / "000004.png").string() + ": in the way"), std::string::npos)
        << blocked.out;
    EXPECT_EQ(read_file(out / "000004.png"), "k");
    EXPECT_FALSE(fs::exists(out / ".000002.aBc123.png"));
    EXPECT_FALSE(fs::exists(out / "..vga-frames.aBc123"));
    for (const std::string& name : theirs) EXPECT_EQ(read_file(out / name), "k") << name;
}

TEST_F(VgaCommandTest, TheAdapterIsNeverARecordingTarget) {
    namespace fs = std::filesystem;
    const fs::path adapter = adapter_.path();
    const auto size = fs::file_size(adapter);
    fs::create_symlink(adapter, dir_ / "link.gif");
    fs::create_hard_link(adapter, dir_ / "hard.txt");
    fs::create_directory(dir_ / "frames");
    // The first frame of a folder recording takes this name, so following the link would write
    // over the adapter.
    fs::create_symlink(adapter, dir_ / "frames" / "000001.png");
    // The adapter's own name has no recording ending: refused as misuse.
    const struct {
        std::string target;
        int status;
        const char* says;
    } cases[] = {{adapter.string(), 2, "unknown ending"},
                 {(dir_ / "link.gif").string(), 1, "is the adapter file"},
                 {(dir_ / "hard.txt").string(), 1, "is the adapter file"},
                 {(dir_ / "frames/").string(), 1, "is the adapter file"}};
    for (const auto& c : cases) {
        const Shell run = sh(vga() + " run" + on_adapter() + " --record " + c.target + " -- " +
                             bin("getpic").string() + " " + picture_.string() + " 1 0 0 0");
        EXPECT_EQ(run.status, c.status) << c.target;
        EXPECT_NE(run.out.find(c.says), std::string::npos) << run.out;
        // getpic would show one frame here, so a count of zero means the refusal came before it
        // was started.
        EXPECT_EQ(frame_count(adapter_.state()), 0u) << "the command ran";
    }
    const Shell shot =
        sh(vga() + " shot" + on_adapter() + " " + (dir_ / "frames" / "000001.png").string());
    EXPECT_EQ(shot.status, 1);
    EXPECT_NE(shot.out.find("is the adapter file"), std::string::npos) << shot.out;
    // Nor is it a converted picture's, either way.
    const std::string img = "VGA_ADAPTER=" + adapter.string() + " " + vga() + " img ";
    // An ordinary conversion has to work with the same environment, and it makes the p.png that
    // the PNG-to-picture direction below takes as input.
    ASSERT_EQ(sh(img + picture_.string() + " " + (dir_ / "p.png").string()).status, 0);
    fs::create_hard_link(adapter, dir_ / "hard.img");
    for (const auto& [in, out] : {std::pair(picture_, dir_ / "frames" / "000001.png"),
                                  std::pair(dir_ / "p.png", dir_ / "hard.img")}) {
        const Shell converted = sh(img + in.string() + " " + out.string());
        EXPECT_EQ(converted.status, 1) << out;
        EXPECT_NE(converted.out.find(out.string() + " is the adapter file " + adapter.string()),
                  std::string::npos)
            << converted.out;
    }
    EXPECT_EQ(fs::file_size(adapter), size);
    // An unchanged size alone would not show damage inside the file; state must still accept it as
    // an adapter.
    EXPECT_EQ(sh(vga() + " state" + on_adapter()).status, 0);
    // Nor any other adapter, known by its signature, however it is reached.
    fs::create_symlink(adapter, dir_ / "other.png");
    // No adapter is named on this line, so the message says "an adapter file" where the earlier
    // ones say "the adapter file".
    const Shell other =
        sh(vga() + " img " + picture_.string() + " " + (dir_ / "other.png").string());
    EXPECT_EQ(other.status, 1);
    EXPECT_NE(other.out.find((dir_ / "other.png").string() + " is an adapter file"),
              std::string::npos)
        << other.out;
    EXPECT_EQ(fs::file_size(adapter), size);
}

// In a shared sticky folder (as /tmp), a link another user planted is not
// followed, whether it stands for a file or for a folder of frames.
TEST_F(VgaCommandTest, AnotherUsersLinkInASharedFolderIsNoRecordingTarget) {
    namespace fs = std::filesystem;
    if (::geteuid() != 0) GTEST_SKIP() << "making a link of another user takes root";
    constexpr uid_t kOther = 65534;
    const fs::path shared = dir_ / "shared";
    fs::create_directory(shared);
    // The mode is set separately because creating a directory gives neither the sticky bit nor
    // write permission that the umask takes away.
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    fs::create_directory(dir_ / "mine");
    write_file(dir_ / "mine.gif", {'o', 'l', 'd'});
    for (const auto& [link, victim, target] :
         {std::tuple(shared / "vdir", dir_ / "mine", (shared / "vdir").string() + "/"),
          std::tuple(shared / "x.gif", dir_ / "mine.gif", (shared / "x.gif").string())}) {
        SCOPED_TRACE(target);
        fs::create_symlink(victim, link);
        // lchown changes the owner of the link itself; chown would follow it and give away the
        // victim instead.
        ASSERT_EQ(::lchown(link.c_str(), kOther, kOther), 0);
        const Shell run = sh(vga() + " run" + on_adapter() + " --record " + target + " -- " +
                             bin("getpic").string() + " " + picture_.string() + " 3 3 3 0");
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.out.find(link.string() +
                               ": a link owned by another user in a shared folder; not followed"),
                  std::string::npos)
            << run.out;
        EXPECT_EQ(frame_count(adapter_.state()), 0u) << "the command ran";
    }
    // An empty folder shows that not even the .vga-frames list was written through the link.
    EXPECT_EQ(entries(dir_ / "mine"), std::vector<std::string>{});
    EXPECT_EQ(read_file(dir_ / "mine.gif"), "old");
}

TEST_F(VgaCommandTest, StateShotAndResetDescribeTheAdapter) {
    ASSERT_EQ(sh(vga() + " run" + on_adapter() + " -- " + bin("getpic").string() + " " +
                 picture_.string() + " 3 0 0 0")
                  .status,
              0);
    // The run has already ended, so what state prints comes from what the adapter file keeps
    // between commands.
    const Shell state = sh(vga() + " state" + on_adapter());
    EXPECT_EQ(state.status, 0);
    EXPECT_NE(state.out.find("mode: 13h\n"), std::string::npos) << state.out;
    EXPECT_NE(state.out.find("frames: 3\n"), std::string::npos) << state.out;
    EXPECT_NE(state.out.find("clock: virtual\n"), std::string::npos) << state.out;
    EXPECT_NE(state.out.find("pixels: "), std::string::npos);
    EXPECT_NE(state.out.find("palette: "), std::string::npos);

    const Shell palette = sh(vga() + " state --palette" + on_adapter());
    std::istringstream lines(palette.out);
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) ++count;
    EXPECT_EQ(count, 256);
    // After 3 of 3 fade-in frames the white entry is at 63 * 3 / 3 = 63. The newline in front
    // makes the match start at the beginning of a line.
    EXPECT_NE(palette.out.find("\n255 63 63 63\n"), std::string::npos);

    const auto shot = dir_ / "shot.png";
    EXPECT_EQ(sh(vga() + " shot" + on_adapter() + " " + shot.string()).status, 0);
    EXPECT_EQ(read_png(shot).index[1000], 1000 % 251);

    EXPECT_EQ(sh(vga() + " reset" + on_adapter()).status, 0);
    // Reset returns the mode to 3 and the frame count to 0 but keeps the virtual clock.
    EXPECT_NE(sh(vga() + " state" + on_adapter()).out.find("mode: 3\nclock: virtual\nframes: 0\n"),
              std::string::npos);
}

TEST_F(VgaCommandTest, PngFilesAreWrittenAsEveryOtherRecordingIs) {
    namespace fs = std::filesystem;
    const std::string show = " -- " + bin("getpic").string() + " " + picture_.string() + " 1 0 0 0";
    ASSERT_EQ(sh(vga() + " run" + on_adapter() + show).status, 0);

    // A FIFO is written, not replaced by a file.
    const fs::path fifo = dir_ / "fifo.png";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const Shell shot = sh("timeout 5 cat " + fifo.string() + " > " + (dir_ / "copy.png").string() +
                          " & " + vga() + " shot" + on_adapter() + " " + fifo.string() + "; wait");
    EXPECT_EQ(shot.status, 0) << shot.out;
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_EQ(read_png(dir_ / "copy.png").index[1000], 1000 % 251);

    // A link stays a link; the file it names takes the picture.
    write_file(dir_ / "real.png", {'o', 'l', 'd'});
    fs::create_symlink("real.png", dir_ / "link.png");
    EXPECT_EQ(sh(vga() + " run" + on_adapter() + " --record " + (dir_ / "link.png").string() + show)
                  .status,
              0);
    EXPECT_TRUE(fs::is_symlink(dir_ / "link.png"));
    EXPECT_EQ(read_png(dir_ / "real.png").index[1000], 1000 % 251);

    // A file that cannot be written says why and leaves nothing, nor the
    // folder a recording made and got no frame into.
    std::vector<std::string> before = entries(dir_.path());
    for (const std::string target : {"big.png", "frames/"}) {
        const std::string path = (dir_ / target).string();
        for (const std::string& command :
             {vga() + " shot" + on_adapter() + " " + path,
              vga() + " run" + on_adapter() + " --record " + path + show}) {
            if (target == "frames/" && command.find(" shot") != std::string::npos) continue;
            const Shell failed = sh("ulimit -f 1; " + command);
            EXPECT_EQ(failed.status, 1) << command;
            EXPECT_NE(failed.out.find(path), std::string::npos) << failed.out;
            EXPECT_NE(failed.out.find("File too large"), std::string::npos) << failed.out;
        }
    }
    EXPECT_EQ(entries(dir_.path()), before);
}

// A target no file can be made for fails before the command starts, not
// at the end of a long run.
TEST_F(VgaCommandTest, ATargetThatCannotBeMadeFailsBeforeTheCommandRuns) {
    const std::string ran = (dir_ / "ran").string();
    ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
    write_file(dir_ / "file", {'x'});
    struct {
        std::string target;
        std::string says;
    } cases[] = {
        {"no-such-folder/x.png", "cannot create a file beside it"},
        {"no-such-folder/x.gif", "cannot create a file beside it"},
        {"no-such-folder/x.html", "cannot create a file beside it"},
        {"no-such-folder/x.txt", "cannot create a file beside it"},
        {"no-such-folder/x.mkv", "cannot create a file beside it"},
        // A folder target whose name is taken by something else.
        {"fifo/", "exists and is not a folder"},
        {"file/", "exists and is not a folder"},
    };
    for (const auto& c : cases) {
        const std::string target = (dir_ / c.target).string();
        // The recorded command only creates a marker file, so the marker's absence proves that it
        // never ran.
        const Shell r =
            sh(vga() + " run" + on_adapter() + " --record " + target + " -- touch " + ran);
        EXPECT_EQ(r.status, 1) << c.target << "\n" << r.out;
        EXPECT_NE(r.out.find(target + ": " + c.says), std::string::npos) << r.out;
        // remove returns true only if the marker existed, and it also clears it, so one failing
        // case does not spoil the next.
        EXPECT_FALSE(std::filesystem::remove(ran)) << c.target << ": the command ran";
    }
    EXPECT_TRUE(std::filesystem::is_fifo(dir_ / "fifo"));
    EXPECT_EQ(read_file(dir_ / "file"), "x");
}

TEST_F(VgaCommandTest, MisuseIsRefusedWithAMessage) {
    const std::string junk = (dir_ / "junk").string();
    write_file(junk, {'n', 'o', 't'});
    // Status 2 is for a command line that makes no sense, 1 for a sound one whose file cannot be
    // used, and 127, as in a shell, for a program that cannot be found.
    const struct {
        std::string args;
        int status;
        const char* says;
    } cases[] = {
        {"", 2, "subcommand"},
        {"frobnicate", 2, "frobnicate"},
        {"run", 2, "COMMAND"},
        {"run --clock sundial -- true", 2, "sundial"},
        {"run --record out.avi5 -- true", 2, "unknown ending"},
        {"run -- /no/such/program", 127, "/no/such/program"},
        {"shot", 2, "file"},
        {"state --adapter " + junk, 1, "not a virtual adapter"},
        {"shot --adapter " + junk + " x.png", 1, junk.c_str()},
        {"shot" + on_adapter() + " /no/such/dir/x.png", 1, "/no/such/dir/x.png"},
    };
    for (const auto& c : cases) {
        const Shell r = sh(vga() + " " + c.args);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << "\n" << r.out;
    }
    // The commands refused above must leave the file they rejected as it was.
    EXPECT_EQ(read_file(junk), "not");
}

TEST_F(VgaCommandTest, ImgHandsItsArgumentsToTheConverter) {
    const auto png = dir_ / "back.png";
    EXPECT_EQ(sh(vga() + " img " + picture_.string() + " " + png.string()).status, 0);
    EXPECT_EQ(read_png(png).width, 320u);
    const Shell missing = sh(vga() + " img " + (dir_ / "nope.png").string() + " x.img");
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.out.find("nope.png"), std::string::npos) << missing.out;
    // "--" and what follows reach the converter as they are: a name like an option.
    std::filesystem::copy_file(picture_, dir_ / "-dash.img");
    const Shell dashed =
        sh("cd " + dir_.path().string() + " && " + vga() + " img -- -dash.img dashed.png");
    EXPECT_EQ(dashed.status, 0) << dashed.out;
    EXPECT_EQ(read_png(dir_ / "dashed.png").width, 320u);
}

TEST_F(VgaCommandTest, RunPassesTheCommandsStatusThrough) {
    // 7 is a status that vga gives for none of its own failures tested here, so it can only have
    // come from the command.
    EXPECT_EQ(sh(vga() + " run -- sh -c 'exit 7'").status, 7);
    EXPECT_EQ(sh(vga() + " run -- " + bin("getpic").string()).status, 1);
}

}  // namespace
}  // namespace vga::test
