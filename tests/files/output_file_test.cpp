#include "lib/files/output_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace vga::test {
namespace {

namespace fs = std::filesystem;

void put(OutputFile& file, const std::string& text) { file.write(text.data(), text.size()); }

// Turns the outcome of an action into text, so success and failure can be compared in the same
// way. Only FileError is caught; another exception leaves the helper and fails the test.
std::string what(const std::function<void()>& action) {
    try {
        action();
    } catch (const FileError& error) {
        return error.what();
    }
    return "(no error)";
}

TEST(OutputFile, TheTargetShowsTheOldFileUntilCommitThenTheWholeNewOne) {
    TempDir dir;
    write_file(dir / "out.gif", {'o', 'l', 'd'});
    ::chmod((dir / "out.gif").c_str(), 0640);
    {
        OutputFile out(dir / "out.gif");
        put(out, "new ");
        put(out, "data");
        EXPECT_EQ(read_file(dir / "out.gif"), "old");
        // Unnamed while written, so that a writer killed outright leaves
        // nothing; its name still opens it, for libraries that open by name.
        EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"out.gif"});
        std::fflush(out.stream());
        EXPECT_EQ(read_file(out.writing_path()), "new data");
        EXPECT_EQ(out.temporary_path(), "");
        out.commit();
    }
    EXPECT_EQ(read_file(dir / "out.gif"), "new data");
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"out.gif"});
    EXPECT_EQ(fs::status(dir / "out.gif").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST(OutputFile, WithoutCommitNothingIsLeftAndAnOldTargetStays) {
    TempDir dir;
    write_file(dir / "kept.txt", {'o', 'l', 'd'});
    // Each turn ends by destroying an OutputFile that was never committed: once over an existing
    // target, once for a name that must not appear at all.
    for (const char* name : {"kept.txt", "new.txt"}) {
        OutputFile out(dir / name);
        put(out, "half a recording");
    }
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"kept.txt"});
    EXPECT_EQ(read_file(dir / "kept.txt"), "old");
}

TEST(OutputFile, AReadOnlyTargetIsNotReplaced) {
    if (::geteuid() == 0) GTEST_SKIP() << "root may write any file";
    TempDir dir;
    write_file(dir / "kept.gif", {'o'});
    ::chmod((dir / "kept.gif").c_str(), 0444);
    // Renaming over a file needs write permission on the folder only, so the target's own 0444
    // would not stop a replacement. The constructor has to refuse it, before a temporary file is
    // left.
    EXPECT_EQ(what([&] { OutputFile out(dir / "kept.gif"); }),
              (dir / "kept.gif").string() + ": cannot write: Permission denied");
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"kept.gif"});
}

TEST(OutputFile, TwoWritersOfOneTargetEachWriteTheirOwnFileAndTheLastCommitWins) {
    TempDir dir;
    OutputFile a(dir / "x.mp4"), b(dir / "x.mp4");
    EXPECT_NE(a.writing_path(), b.writing_path());
    put(a, "first");
    put(b, "second");
    b.commit();
    a.commit();
    EXPECT_EQ(read_file(dir / "x.mp4"), "first");
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"x.mp4"});
}

TEST(OutputFile, ALinkIsFollowedAndKept) {
    TempDir dir;
    fs::create_directory(dir / "real");
    write_file(dir / "real" / "a.txt", {'o'});
    // A relative link is resolved from the folder the link is in, not from the working directory.
    fs::create_symlink("real/a.txt", dir / "link.txt");
    OutputFile out(dir / "link.txt");
    put(out, "through");
    out.commit();
    // A rename onto the link's own name would have put a plain file in its place.
    EXPECT_TRUE(fs::is_symlink(dir / "link.txt"));
    EXPECT_EQ(read_file(dir / "real" / "a.txt"), "through");

    // A link to a file not there yet (through another link) makes that file.
    fs::create_symlink("real/hop.txt", dir / "dangling.txt");
    // This hop lies in real, so new.txt means real/new.txt.
    fs::create_symlink("new.txt", dir / "real" / "hop.txt");
    OutputFile made(dir / "dangling.txt");
    put(made, "made");
    made.commit();
    EXPECT_TRUE(fs::is_symlink(dir / "dangling.txt"));
    EXPECT_TRUE(fs::is_symlink(dir / "real" / "hop.txt"));
    EXPECT_EQ(read_file(dir / "real" / "new.txt"), "made");

    // A loop of links is refused and kept.
    fs::create_symlink("loop-b.txt", dir / "loop-a.txt");
    fs::create_symlink("loop-a.txt", dir / "loop-b.txt");
    EXPECT_NE(what([&] { OutputFile loop(dir / "loop-a.txt"); }).find("symbolic links"),
              std::string::npos);
    EXPECT_TRUE(fs::is_symlink(dir / "loop-a.txt"));
}

TEST(OutputFile, ALinkPlantedByAnotherUserInASharedFolderIsNotFollowed) {
    if (::geteuid() != 0) GTEST_SKIP() << "making a link of another user takes root";
    constexpr uid_t kOther = 65534;
    const uid_t me = ::geteuid();
    // The link is refused only when the folder is both sticky and writable by all and the link
    // belongs neither to us nor to the folder's owner. Each later case changes one of these
    // conditions.
    const struct {
        mode_t folder_mode;
        uid_t folder_owner, link_owner;
        bool followed;
    } cases[] = {
        {01777, me, kOther, false},     // /tmp with another user's link
        {01777, me, me, true},          // our own link
        {01777, kOther, kOther, true},  // the folder owner's link
        {0777, me, kOther, true},       // not sticky
        {01755, me, kOther, true},      // not writable by all
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::oct << c.folder_mode << std::dec << " folder of "
                                          << c.folder_owner << ", link of " << c.link_owner);
        TempDir dir;
        const fs::path shared = dir / "shared", link = shared / "x.png";
        const fs::path victim = dir / "mine.png";
        write_file(victim, {'o', 'l', 'd'});
        fs::create_directory(shared);
        ASSERT_EQ(::chown(shared.c_str(), c.folder_owner, 0), 0);
        // The mode given at creation is cut by the umask; chmod sets it exactly, sticky bit
        // included.
        ASSERT_EQ(::chmod(shared.c_str(), c.folder_mode), 0);
        fs::create_symlink(victim, link);
        // lchown changes the link itself, where chown would go through it to the victim file.
        ASSERT_EQ(::lchown(link.c_str(), c.link_owner, 0), 0);
        // Reached directly, and through a link of ours elsewhere.
        fs::create_symlink(link, dir / "hop.png");
        for (const fs::path& target : {link, dir / "hop.png"}) {
            SCOPED_TRACE(target);
            const std::string message = what([&] {
                OutputFile out(target);
                put(out, "new");
                out.commit();
            });
            if (c.followed) {
                EXPECT_EQ(message, "(no error)");
                EXPECT_EQ(read_file(victim), "new");
            } else {
                // The message names the link in the shared folder even when the target was
                // hop.png, so every hop on the way has to be looked at, not just the first.
                EXPECT_EQ(message, link.string() +
                                       ": a link owned by another user in a shared folder; "
                                       "not followed");
                EXPECT_EQ(read_file(victim), "old");
            }
            EXPECT_TRUE(fs::is_symlink(link));
            EXPECT_EQ(entries(shared), std::vector<std::string>{"x.png"});
            write_file(victim, {'o', 'l', 'd'});
        }
    }
}

TEST(OutputFile, AFifoIsWrittenDirectlyAndStaysAFifo) {
    TempDir dir;
    const fs::path fifo = dir / "pipe.txt";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opening a FIFO for writing waits until someone reads it, so the reader starts first.
    MarkedProcess reader({"cat", fifo.string()});
    {
        OutputFile out(fifo);
        EXPECT_FALSE(out.replaces());
        put(out, "streamed");
        out.commit();
    }
    // The block above has ended, so the write end is closed. Without that cat would see no end of
    // input and this wait would hang.
    EXPECT_EQ(reader.wait(), 0);
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_EQ(reader.out(), "streamed");
}

TEST(OutputFile, StandardOutputIsADash) {
    TempDir dir;
    // Text still buffered for the real standard output would otherwise be flushed into the capture
    // file.
    std::fflush(stdout);
    const int saved = ::dup(STDOUT_FILENO);
    std::FILE* capture = std::fopen((dir / "captured").c_str(), "w");
    ::dup2(::fileno(capture), STDOUT_FILENO);
    {
        OutputFile out("-");
        put(out, "to stdout");
        out.commit();
    }
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    std::fclose(capture);
    // Standard output is restored before the checks, so the test's own messages do not land in the
    // capture.
    EXPECT_EQ(read_file(dir / "captured"), "to stdout");
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"captured"});
}

TEST(OutputFile, ErrorsNameTheFileAndTheReason) {
    TempDir dir;
    fs::create_directory(dir / "folder");
    struct Case {
        fs::path target;
        std::string reason;
    };
    const std::vector<Case> cases{
        {dir / "missing" / "x.gif", "No such file or directory"},
        {dir / "folder", "Is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        const std::string message = what([&] { OutputFile out(c.target); });
        // rfind with position 0 can match only at the start, so this tests for a prefix.
        EXPECT_EQ(message.rfind(c.target.string() + ": ", 0), 0u) << message;
        EXPECT_NE(message.find(c.reason), std::string::npos) << message;
    }
    // A device that refuses the bytes fails at the latest on commit.
    const std::string full = what([] {
        // /dev/full opens normally and fails on writing. Whether that shows in write or in commit
        // depends on buffering, so both are inside the action.
        OutputFile out("/dev/full");
        put(out, "no room");
        out.commit();
    });
    EXPECT_EQ(full, "/dev/full: cannot write: No space left on device");
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"folder"});
}

}  // namespace
}  // namespace vga::test
