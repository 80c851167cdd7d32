// The watchdog's leftovers: removed when the process that started it ends
// without its destructor (killed outright), whether named at the start or
// later; left to their owners when it ends in order.
#include "lib/process/group_watchdog.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "tests/support/test_support.h"

namespace vga {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(GroupWatchdog, RemovesTheLeftoversOfAProcessKilledOutrightAndOnlyThen) {
    for (const bool killed : {true, false}) {
        SCOPED_TRACE(killed ? "killed" : "in order");
        test::TempDir dir;
        fs::create_directory(dir / "folder");
        test::write_file(dir / "folder" / "adapter", {'a'});
        test::write_file(dir / "early", {'e'});
        test::write_file(dir / "late", {'l'});
        const pid_t pid = ::fork();
        if (pid == 0) {
            {
                GroupWatchdog watchdog({dir / "folder", dir / "early"});
                watchdog.remove_too(dir / "late");
                if (killed) ::raise(SIGKILL);
            }
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // The watchdog outlives its parent by the moment it takes to clean up.
        for (int i = 0; i < 200 && killed && !test::entries(dir.path()).empty(); ++i)
            std::this_thread::sleep_for(10ms);
        if (killed)
            EXPECT_EQ(test::entries(dir.path()), std::vector<std::string>{});
        else
            EXPECT_EQ(test::entries(dir.path()),
                      (std::vector<std::string>{"early", "folder", "late"}));
    }
}

}  // namespace
}  // namespace vga
