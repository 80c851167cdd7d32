// Running the built programs on a fresh virtual adapter and looking at what
// they showed: exit status, both streams, every frame, the final state.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "adapter/adapter_file.h"
#include "adapter/frame.h"
#include "adapter/shared_state.h"

namespace vga::test {

// A built executable in build/bin.
std::filesystem::path bin(const std::string& name);

class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

std::string read_file(const std::filesystem::path& path);
// The names in a folder, sorted.
std::vector<std::string> entries(const std::filesystem::path& folder);
void write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

struct ProgramRun {
    int status = -1;
    std::string out;
    std::string err;
    std::vector<Frame> frames;  // empty when a per-frame callback took them
};

// A fresh adapter on the virtual clock, in its own temporary folder.
class TestAdapter {
  public:
    TestAdapter();
    const std::filesystem::path& path() const { return path_; }
    AdapterFile& file() { return file_; }
    SharedState& state() { return file_.state(); }
    const SharedState& state() const { return file_.state(); }

    // Runs argv as a user does, `vga run --adapter PATH -- ARGV...`, while
    // the test watches the adapter as a recorder would: every frame is
    // kept, or handed to `each` instead when given.
    ProgramRun run(const std::vector<std::string>& argv,
                   const std::function<void(const Frame&)>& each = {});

  private:
    TempDir dir_;
    std::filesystem::path path_;
    AdapterFile file_;
};

// How a test's process starts, beyond its argument vector.
struct ProcessOptions {
    std::vector<std::string> env;  // NAME=VALUE entries, over ours
    std::filesystem::path folder;  // its working folder; empty: ours
    bool join_streams = false;     // standard error into standard output
};

// The one way tests start processes: with an argument vector (no shell),
// in a process group of its own, so that a signal can go to the group as a
// terminal's Ctrl-C does, its standard streams kept in files.  Every
// process it starts carries a mark in its environment, so that the test
// can tell whether any of them is left.
class MarkedProcess {
  public:
    explicit MarkedProcess(const std::vector<std::string>& argv,
                           const ProcessOptions& options = {});
    ~MarkedProcess();  // kills what is still running
    MarkedProcess(const MarkedProcess&) = delete;
    MarkedProcess& operator=(const MarkedProcess&) = delete;

    pid_t pid() const;
    void signal_group(int sig) const;
    void signal(int sig) const;
    // Its exit status as a shell reports it (128 + signal when killed).
    int wait();
    // Waits up to `limit`; nullopt when it still runs.
    std::optional<int> wait_for(std::chrono::milliseconds limit);
    // SIGTERM to its group, SIGKILL after a second; its exit status.
    int stop();
    std::string out() const { return read_file(dir_ / "stdout"); }
    std::string err() const { return read_file(dir_ / "stderr"); }
    // Processes still running that it started (itself included, before wait()).
    std::vector<pid_t> left() const;
    // Waits (asleep) up to `limit` until none is left; true when none is.
    bool none_left_within(std::chrono::milliseconds limit) const;

  private:
    TempDir dir_;
    std::string mark_;
    struct Child;
    std::unique_ptr<Child> child_;
};

// Runs argv (no shell) to its end: status (as a shell reports it),
// standard output and error.
struct Finished {
    int status;
    std::string out, err;
};
Finished run_to_end(const std::vector<std::string>& argv, const ProcessOptions& options = {});
// The same for a shell's command line.
Finished run_shell(const std::string& line, const ProcessOptions& options = {});

// Changes the working folder for a scope.
class InFolder {
  public:
    explicit InFolder(const std::filesystem::path& folder);
    ~InFolder();
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;

  private:
    std::filesystem::path previous_;
};

// A picture file: 128 header bytes, the palette, the pixels, cut or padded
// to `size` bytes (64,896 by default; padding is 0xEE so it shows if read).
std::vector<std::uint8_t> picture_file(const std::vector<std::uint8_t>& palette768,
                                       const std::vector<std::uint8_t>& pixels64000,
                                       std::size_t size = 64896);

}  // namespace vga::test
