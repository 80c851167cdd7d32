// A far pointer outside the memory the platform provides stops the program
// with a message naming the call and the address; a function nothing
// answers leaves the registers and shows in the trace.
#include <gtest/gtest.h>

#include "tests/support/test_support.h"

namespace vga::test {
namespace {

TEST(FarPointer, OutsideProvidedMemoryStopsTheProgramNamingTheAddress) {
    TestAdapter adapter;
    TempDir dir;
    const auto trace = dir / "trace";
    const ProgramRun run = adapter.run(
        {"sh", "-c", "VGA_TRACE=\"$1\" exec \"$0\"", bin("far-pointer").string(), trace.string()});
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.out, "ax=4F00 bx=1234\n");
    EXPECT_EQ(run.err,
              "far-pointer: int 10h ax=1017: no memory at real address 1234:0010 (12 bytes)\n");
    EXPECT_NE(read_file(trace).find("int 10 ax=4f00 bx=1234 cx=0000 dx=0000 si=0000 di=0000 "
                                    "ds=0000 es=0000 unanswered\n"),
              std::string::npos)
        << read_file(trace);
}

}  // namespace
}  // namespace vga::test
