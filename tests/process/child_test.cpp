// A child as described: its streams, its descriptors, its folder, why it
// did not start, and one started detached that is nobody's child.
#include "lib/process/child.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>
#include <thread>

#include "tests/support/test_support.h"

namespace vga {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Whatever a test appends to argv afterwards becomes $0, $1 and so on inside the line.
ChildSetup shell(const std::string& line) {
    ChildSetup setup;
    setup.argv = {"sh", "-c", line};
    setup.env = our_environment();
    return setup;
}

TEST(Child, StreamsDescriptorsAndFolderAreAsDescribed) {
    const test::TempDir dir;
    int in[2];
    // Close-on-exec keeps both pipe ends out of the children, apart from the read end handed over
    // as standard input.
    ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
    // Inherited unless only the streams are; numbered apart from the others.
    const int null = open("/dev/null", O_RDONLY);
    // F_DUPFD takes the lowest free number from 50 up and leaves close-on-exec clear, so a child
    // can inherit it.
    const int stray = fcntl(null, F_DUPFD, 50);
    close(null);
    ASSERT_GE(stray, 50);
    for (const bool only_streams : {false, true}) {
        SCOPED_TRACE(only_streams);
        ChildSetup setup =
            shell("read line; echo \"$line\" in \"$PWD\"; echo oops >&2; ls /proc/self/fd");
        setup.folder = dir.path();
        setup.in = Stream::descriptor(in[0]);
        setup.out = Stream::file(dir / "out");
        // The number means the child's own standard output, by then the file, so "oops" must land
        // in out as well.
        setup.err = Stream::descriptor(STDOUT_FILENO);
        setup.only_standard_streams = only_streams;
        ChildCommand child(setup);
        // Six bytes fit the pipe's buffer, so this never blocks; each round's shell reads just its
        // own line, leaving the pipe empty for the next.
        ASSERT_EQ(write(in[1], "hello\n", 6), 6);
        EXPECT_EQ(child.wait(), 0);
        const std::string out = test::read_file(dir / "out");
        EXPECT_EQ(out.substr(0, out.find('\n') + 1), "hello in " + dir.path().string() + "\n");
        EXPECT_NE(out.find("oops\n"), std::string::npos) << "standard error not joined";
        // ls writes one number per line into a file, and the newlines on both sides keep 50 from
        // matching inside 150.
        const bool stray_seen = out.find("\n" + std::to_string(stray) + "\n") != std::string::npos;
        EXPECT_EQ(stray_seen, !only_streams) << out;
    }
    close(stray);
    close(in[0]);
    close(in[1]);
}

TEST(Child, ACommandThatCannotRunSaysWhyWithTheShellsStatus) {
    const test::TempDir dir;
    test::write_file(dir / "plain", {'x'});  // not executable
    // Status 127 means nothing was found, 126 that something was found but cannot be executed.
    // Only the first name has no slash and is searched for in PATH.
    const struct {
        std::string program;
        int status;
        int error;
    } cases[] = {
        {"no-such-program-here", 127, ENOENT},
        {(dir / "missing").string(), 127, ENOENT},
        {(dir / "plain").string(), 126, EACCES},
        {dir.path().string(), 126, EACCES},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        ChildSetup setup;
        setup.argv = {c.program};
        setup.env = our_environment();
        // Both ways of starting must throw in the caller, before there is any child to wait for.
        for (const bool detached : {false, true}) {
            try {
                if (detached)
                    start_detached(setup);
                else
                    ChildCommand child(setup);
                ADD_FAILURE() << "started";
            } catch (const CommandNotStarted& failed) {
                EXPECT_EQ(failed.status(), c.status);
                EXPECT_EQ(failed.error(), c.error);
                EXPECT_NE(std::string(failed.what()).find(c.program), std::string::npos);
            }
        }
    }
}

TEST(Child, WaitForSleepsUntilTheEndOrTheLimit) {
    ChildSetup setup = shell("sleep 0.3");
    ChildCommand child(setup);
    ASSERT_GE(child.pidfd(), 0);
    // Running out of time leaves the child running and still waitable: the next call gets its
    // status 0 about 250 ms later, well within its 5 s.
    EXPECT_EQ(child.wait_for(50ms), std::nullopt);
    EXPECT_EQ(child.wait_for(5s), std::optional<int>(0));
    // The shell kills itself, so no exit code exists and the status is 128 + 15 = 143.
    ChildCommand killed(shell("kill -TERM $$"));
    EXPECT_EQ(killed.wait(), 128 + SIGTERM);
}

TEST(Child, ADetachedChildIsNobodysAndInASessionOfItsOwn) {
    const test::TempDir dir;
    // $0 is the path appended below. The rename makes the file appear only once both numbers are
    // in it, so the polling loop cannot read half a line.
    ChildSetup setup = shell("echo $PPID $(ps -o sid= -p $$) > \"$0.tmp\" && mv \"$0.tmp\" \"$0\"");
    setup.argv.push_back((dir / "ids").string());
    start_detached(setup);
    for (int i = 0; i < 500 && !fs::exists(dir / "ids"); ++i) std::this_thread::sleep_for(10ms);
    // The zeros survive if nothing could be read, and the checks against 0 then fail.
    long parent = 0, session = 0;
    std::istringstream(test::read_file(dir / "ids")) >> parent >> session;
    EXPECT_NE(parent, 0);
    EXPECT_NE(parent, getpid());
    EXPECT_NE(session, 0);
    EXPECT_NE(session, getsid(0));
    // With no children at all waitpid gives -1; a running child would give 0 and an ended one its
    // pid.
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1) << "a child of ours is left to reap";
}

}  // namespace
}  // namespace vga
