/*
 * Builds a temporary C: drive, runs commands on it in one DOSBox session and reads back the files
 * DOSRUN leaves there. A session's state file and a virtual adapter's memory both end up as a
 * DisplayState, so one comparison serves for both. Programs and data go onto the drive first, then
 * the session runs, and only then can results be read by name. The process runner saves the output
 * before it reports a timeout, which lets the drive quote DOSBox's log in its own error.
 */
#include "tests/dos/dos_harness.h"

#include <signal.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "adapter/bios.h"

namespace vga::test {
namespace {

// Status, end type, mode and columns, then DAC, pixels and text: 68,772 bytes, in the order
// result() unpacks them.
constexpr std::size_t kStateBytes = 4 + 768 + 64000 + 4000;

// Drops a CR only when an LF follows, so a lone or final CR stays: "a\r\r\n" becomes "a\r\n".
std::string without_cr(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
    return out;
}

template <std::size_t N>
std::string first_difference(const char* what, const std::array<std::uint8_t, N>& dos,
                             const std::array<std::uint8_t, N>& host) {
    const auto at = std::mismatch(dos.begin(), dos.end(), host.begin());
    // Equal arrays must leave here, since the message below dereferences both iterators.
    if (at.first == dos.end()) return "";
    const std::size_t count = [&] {
        std::size_t n = 0;
        for (std::size_t i = 0; i < N; ++i) n += dos[i] != host[i];
        return n;
    }();
    std::ostringstream line;
    // The int casts make the bytes print as numbers; a uint8_t would print as a character.
    line << what << ": " << count << " of " << N << " bytes differ, first at "
         << (at.first - dos.begin()) << " (DOSBox " << int(*at.first) << ", adapter "
         << int(*at.second) << ")\n";
    return line.str();
}

}  // namespace

DisplayState adapter_display(SharedState& state) {
    DisplayState d;
    Registers regs;
    regs.ax = 0x0F00;  // changes nothing on the adapter
    video_bios(state, regs, RealMemory{});
    // AL holds the mode and AH the columns: 0x5003 is mode 3 with 80 columns.
    d.mode = static_cast<std::uint8_t>(regs.ax);
    d.columns = static_cast<std::uint8_t>(regs.ax >> 8);
    std::memcpy(d.dac.data(), state.dac, d.dac.size());
    std::memcpy(d.pixels.data(), state.memory, d.pixels.size());
    std::memcpy(d.text.data(), state.memory + kTextOffset, d.text.size());
    return d;
}

std::string display_differences(const DisplayState& dos, const DisplayState& host) {
    std::ostringstream out;
    // std::hex stays set on the stream, so each column count needs std::dec before it.
    if (dos.mode != host.mode || dos.columns != host.columns)
        out << "mode: DOSBox " << std::hex << int(dos.mode) << "h (" << std::dec << int(dos.columns)
            << " columns), adapter " << std::hex << int(host.mode) << "h (" << std::dec
            << int(host.columns) << " columns)\n";
    out << first_difference("DAC", dos.dac, host.dac);
    // Pixels and text are compared only once the modes agree; in a mode other than these two, only
    // mode, columns and DAC count.
    if (dos.mode == host.mode && dos.mode == kModeGraphics)
        out << first_difference("pixels", dos.pixels, host.pixels);
    if (dos.mode == host.mode && dos.mode == kModeText)
        out << first_difference("text", dos.text, host.text);
    return out.str();
}

int run_process(const std::vector<std::string>& argv, const std::filesystem::path& cwd,
                const std::vector<std::string>& extra_env, const std::filesystem::path& out,
                const std::filesystem::path& err, std::chrono::seconds limit) {
    MarkedProcess process(argv, {.env = extra_env, .folder = cwd, .join_streams = err == out});
    const std::optional<int> status = process.wait_for(limit);
    // The kill goes to the whole group so that children end too; the second wait then collects the
    // process before its output is read.
    if (!status) {
        process.signal_group(SIGKILL);
        process.wait();
    }
    // Written even after a timeout, before the throw, because DosDrive::run reads the log from
    // this file.
    std::ofstream(out, std::ios::binary) << process.out();
    // With one path for both, the streams were joined above, and opening the file again would
    // truncate it.
    if (err != out) std::ofstream(err, std::ios::binary) << process.err();
    if (!status)
        throw std::runtime_error(argv[0] + " did not finish within " +
                                 std::to_string(limit.count()) + " s and was killed");
    return *status;
}

// drive_ is built from dir_, so dir_ must stay declared before it in the class.
DosDrive::DosDrive() : drive_(dir_ / "c") {
    std::filesystem::create_directory(drive_);
    std::filesystem::create_directory(dir_ / "home");
    add_program("DOSRUN.COM");
}

void DosDrive::add_program(const std::string& name) {
    // copy_file throws when the target exists, so a program can be added only once per drive.
    std::filesystem::copy_file(std::filesystem::path(VGA_DOS_DIR) / name, drive_ / name);
}

void DosDrive::write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    write_file(drive_ / name, bytes);
}

void DosDrive::run(const std::vector<std::string>& commands, std::chrono::seconds limit) {
    const std::filesystem::path conf = dir_ / "dosbox.conf";
    {
        // The inner scope closes the stream, so the configuration is fully on disk before DOSBox
        // starts.
        std::ofstream c(conf);
        // Nothing DOSBox does not need: no sound devices, no EMS (no
        // virtual-8086 memory manager), a plain VGA.
        c << "[sdl]\nfullscreen=false\noutput=surface\n"
             "[dosbox]\nmachine=vgaonly\nmemsize=16\n"
             "[cpu]\ncore=auto\ncycles=max\n"
             "[mixer]\nnosound=true\n[speaker]\npcspeaker=false\n"
             "[sblaster]\nsbtype=none\n[gus]\ngus=false\n[midi]\nmpu401=none\n"
             "[dos]\nxms=true\nems=false\numb=false\n"
             "[autoexec]\n@echo off\nmount c \""
          << drive_.string() << "\"\nc:\n";
        for (const std::string& command : commands) c << command << "\n";
        // Without this DOSBox would wait at its prompt until the time limit.
        c << "exit\n";
        if (!c) throw std::runtime_error("cannot write " + conf.string());
    }
    const std::filesystem::path log = dir_ / "dosbox.log";
    int status = -1;
    try {
        status = run_process(
            {VGA_DOSBOX, "-conf", conf.string()}, dir_.path(),
            {"HOME=" + (dir_ / "home").string(), "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"},
            log, log, limit);
    } catch (const std::runtime_error& e) {
        throw std::runtime_error(std::string(e.what()) + "; its log:\n" + read_file(log));
    }
    // This is DOSBox's own status; a DOS program's failure shows only in its result().
    if (status != 0)
        throw std::runtime_error("dosbox exited with status " + std::to_string(status) +
                                 "; its log:\n" + read_file(log));
}

DosRun DosDrive::result(const std::string& name) const {
    const std::filesystem::path state = drive_ / (name + ".ST");
    const std::string bytes = read_file(state);
    // The exact size keeps every fixed offset below inside the string.
    if (bytes.size() != kStateBytes)
        throw std::runtime_error(state.string() + ": " + std::to_string(bytes.size()) +
                                 " bytes, not " + std::to_string(kStateBytes) +
                                 " (did DOSRUN run?)");
    DosRun r;
    const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
    r.status = p[1] == 0 ? p[0] : -1;  // a program ended by Ctrl-C or an error has no status
    r.display.mode = p[2];
    r.display.columns = p[3];
    std::memcpy(r.display.dac.data(), p + 4, r.display.dac.size());
    std::memcpy(r.display.pixels.data(), p + 4 + 768, r.display.pixels.size());
    // Text starts at 4 + 768 + 64000 = 64772.
    std::memcpy(r.display.text.data(), p + 4 + 768 + 64000, r.display.text.size());
    // DOSRUN creates the .OUT and .ERR files only when it is given a program to run.
    r.out = without_cr(read_file(drive_ / (name + ".OUT")));
    r.err = without_cr(read_file(drive_ / (name + ".ERR")));
    return r;
}

}  // namespace vga::test
