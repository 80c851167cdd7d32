#include "frontends/recorder/frame_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "lib/files/output_file.h"
#include "tests/support/test_support.h"

namespace vga {
namespace {

namespace fs = std::filesystem;

// Whatever the name held and whatever the caller believed, the file ends
// up whole under its name with the mode a new file gets (the one it had,
// when replaced), and nothing else is left in the folder.
TEST(FrameFile, IsWholeUnderItsNameAndLeavesNothingBeside) {
    struct Case {
        const char* what;
        bool replaces;
        const char* there_before;  // nullptr: no file
    };
    const Case cases[] = {
        {"a new name", false, nullptr},
        {"an earlier recording's frame", true, "old frame"},
        {"a file that came after the folder was read", false, "came meanwhile"},
    };
    const mode_t mask = ::umask(027);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir temp;
        const fs::path path = temp / "000001.png";
        if (c.there_before) std::ofstream(path) << c.there_before;
        const std::string bytes(70000, 'x');
        write_frame_file(path, c.replaces, bytes.data(), bytes.size());
        EXPECT_EQ(test::read_file(path), bytes);
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0640u);
        EXPECT_EQ(test::entries(temp.path()), std::vector<std::string>{"000001.png"});
    }
    ::umask(mask);
}

TEST(FrameFile, AFailureNamesTheFile) {
    test::TempDir temp;
    const fs::path path = temp / "gone" / "000001.png";
    for (bool replaces : {false, true}) {
        try {
            write_frame_file(path, replaces, "x", 1);
            ADD_FAILURE() << "no error";
        } catch (const FileError& error) {
            EXPECT_NE(std::string(error.what()).find(path.string()), std::string::npos)
                << error.what();
        }
    }
}

}  // namespace
}  // namespace vga
