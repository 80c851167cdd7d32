// The VGA probe on the virtual adapter (through `vga run`, as a user runs a
// program) and in DOSBox: every line must agree, except lines whose name
// docs/adapter.md's table of known differences lists with its reason.  A listed
// difference that no longer shows is a failure too, so the table stays true.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "tests/dos/dos_harness.h"

namespace vga::test {
namespace {

struct ProbeLine {
    std::string name, value;
};

std::vector<ProbeLine> probe_lines(const std::string& out) {
    std::vector<ProbeLine> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        const auto colon = line.find(": ");
        if (colon == std::string::npos)
            lines.push_back({line, ""});
        else
            lines.push_back({line.substr(0, colon), line.substr(colon + 2)});
    }
    return lines;
}

// The first backticked text of each row of docs/adapter.md's
// known-differences table.
std::set<std::string> known_differences() {
    std::ifstream page(std::filesystem::path(VGA_SOURCE_DIR) / "docs" / "adapter.md");
    std::set<std::string> names;
    bool in_table = false;
    for (std::string line; std::getline(page, line);) {
        if (line.rfind("#", 0) == 0) in_table = line == "## Known differences from DOSBox";
        if (!in_table || line.rfind("| `", 0) != 0) continue;
        const auto end = line.find('`', 3);
        if (end != std::string::npos) names.insert(line.substr(3, end - 3));
    }
    return names;
}

std::string host_probe(const TempDir& dir) {
    const int status = run_process(
        {bin("vga").string(), "run", "--clock", "virtual", "--", bin("vga-probe").string()},
        dir.path(), {"VGA_NO_MONITOR=1"}, dir / "host.out", dir / "host.err",
        std::chrono::seconds(20));
    EXPECT_EQ(status, 0) << read_file(dir / "host.err");
    return read_file(dir / "host.out");
}

TEST(VgaProbe, TheAdapterAnswersAsDosBoxDoesApartFromTheKnownDifferences) {
    const std::set<std::string> known = known_differences();
    ASSERT_FALSE(known.empty()) << "docs/adapter.md has no table of known differences";

    TempDir dir;
    const auto host = probe_lines(host_probe(dir));
    DosDrive drive;
    drive.add_program("PROBE.COM");
    drive.run({"DOSRUN -3 P PROBE.COM"});
    const DosRun dos_run = drive.result("P");
    EXPECT_EQ(dos_run.status, 0) << dos_run.err;
    const auto dos = probe_lines(dos_run.out);

    ASSERT_GT(host.size(), 80u);  // the probe ran to its end
    ASSERT_EQ(host.size(), dos.size()) << "DOSBox printed:\n" << dos_run.out;
    std::set<std::string> shown;
    std::string unexplained;
    for (std::size_t i = 0; i < host.size(); ++i) {
        ASSERT_EQ(host[i].name, dos[i].name) << "line " << i + 1;
        if (host[i].value == dos[i].value) continue;
        shown.insert(host[i].name);
        if (!known.count(host[i].name))
            unexplained +=
                host[i].name + ": DOSBox " + dos[i].value + ", adapter " + host[i].value + "\n";
    }
    EXPECT_EQ(unexplained, "") << "differences docs/adapter.md does not list";
    for (const std::string& name : known)
        EXPECT_TRUE(shown.count(name)) << "docs/adapter.md lists `" << name << "`, but both agree";
}

}  // namespace
}  // namespace vga::test
