// What a video ending says when the module is not there or not ours: a vga
// copied into a folder of its own, with each kind of file (or none) where
// it looks for the module.  The recording fails with status 1, names the
// module and why, and leaves no file; other endings go on recording.
#include "frontends/recorder/video_module.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/test_support.h"

namespace vga {
namespace {

namespace fs = std::filesystem;

// A shared library that is not the module: zlib, where this test has it.
fs::path some_library() {
    Dl_info info{};
    EXPECT_NE(dladdr(reinterpret_cast<void*>(&zlibVersion), &info), 0);
    return fs::canonical(info.dli_fname);
}

TEST(VideoModule, AMissingOrForeignModuleIsNamedAndNothingIsRecorded) {
    struct Case {
        const char*
            module;  // what lies where the module should: "" nothing, "garbage", or a library
        const char* reason;
    };
    for (const Case c : {Case{"", "is not installed"}, Case{"garbage", "cannot be loaded: "},
                         Case{"libz", "belongs to another build"}}) {
        SCOPED_TRACE(c.reason);
        const test::TempDir temp;
        const fs::path vga = temp.path() / "bin" / "vga";
        fs::create_directories(vga.parent_path());
        fs::copy_file(test::bin("vga"), vga);
        const fs::path module =
            (vga.parent_path() / VGA_VIDEO_MODULE_FOLDER / kVideoModuleName).lexically_normal();
        fs::create_directories(module.parent_path());
        if (std::string(c.module) == "garbage") std::ofstream(module) << "not a library\n";
        if (std::string(c.module) == "libz") fs::copy_file(some_library(), module);

        const fs::path target = temp.path() / "x.mkv";
        const test::Finished run =
            test::run_to_end({vga.string(), "run", "--record", target.string(), "--", "true"});
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("vga run: cannot record " + target.string() + ": the video module " +
                               module.string() + " " + c.reason),
                  std::string::npos)
            << run.err;
        EXPECT_FALSE(fs::exists(target));
        const test::Finished gif = test::run_to_end(
            {vga.string(), "run", "--record", (temp.path() / "x.gif").string(), "--", "true"});
        EXPECT_EQ(gif.status, 0) << gif.err;
    }
}

}  // namespace
}  // namespace vga
