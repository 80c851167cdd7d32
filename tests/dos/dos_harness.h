// DOS programs in DOSBox for tests, and the display state a run leaves.
//
//   DosDrive drive;                          // a temporary folder, mounted as C:
//   drive.add_program("GETPIC.COM");         // copied from build/dos
//   drive.write("PIC.IMG", bytes);
//   drive.run({"DOSRUN -3 R1 GETPIC.COM PIC.IMG 0 0 0 0"});  // one DOSBox session
//   DosRun r = drive.result("R1");           // status, both streams, display state
//
// DOSRUN.COM (dosrun.c, always on the drive) runs one DOS program with its
// streams in files and dumps the display it left; its header comment gives
// the file formats.  DOSBox runs headless (SDL's dummy drivers, machine
// vgaonly, cycles max) with a HOME of its own, in real time: 70 retraces
// take about a second.  A session that outlives its time limit is killed
// and reported with DOSBox's log.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "adapter/shared_state.h"
#include "tests/support/test_support.h"

namespace vga::test {

// What int 10h AH=0Fh reports and what the adapter holds: the DAC, the mode
// 13h screen at A000:0000 and the 80x25 text screen at B800:0000.
struct DisplayState {
    std::uint8_t mode = 0;
    std::uint8_t columns = 0;
    std::array<std::uint8_t, 768> dac{};
    std::array<std::uint8_t, 64000> pixels{};
    std::array<std::uint8_t, 4000> text{};
};

// The state of a virtual adapter, read as DOSRUN reads a PC's (the mode and
// columns through the adapter's own BIOS).
DisplayState adapter_display(SharedState& state);

// "" when the two agree on what the mode shows: mode, columns and DAC, then
// the pixels in mode 13h or the text cells in mode 3 (memory the mode does
// not map reads differently on different cards).  Otherwise one line for
// each part that differs, with its first differing byte.
std::string display_differences(const DisplayState& dos, const DisplayState& host);

struct DosRun {
    int status = -1;
    std::string out;  // "\r\n" turned into "\n"
    std::string err;
    DisplayState display;
};

class DosDrive {
  public:
    DosDrive();
    // The folder mounted as C:.
    const std::filesystem::path& path() const { return drive_; }

    // Copies build/dos/NAME onto the drive.
    void add_program(const std::string& name);
    void write(const std::string& name, const std::vector<std::uint8_t>& bytes);

    // Runs the commands in one DOSBox session (echo off); throws when DOSBox
    // fails or outlives `limit`.
    void run(const std::vector<std::string>& commands,
             std::chrono::seconds limit = std::chrono::seconds(60));

    // What DOSRUN left under NAME; throws naming the file when it is missing.
    DosRun result(const std::string& name) const;

  private:
    TempDir dir_;
    std::filesystem::path drive_;
};

// Runs argv in `cwd` with standard output and error into files; its exit
// status (128 + signal when killed).  Throws when it outlives `limit`, after
// killing its process group.
int run_process(const std::vector<std::string>& argv, const std::filesystem::path& cwd,
                const std::vector<std::string>& extra_env, const std::filesystem::path& out,
                const std::filesystem::path& err, std::chrono::seconds limit);

}  // namespace vga::test
