// The adapter's state file: created in the power-on state on first use,
// validated on every open, mapped shared so that every process attached to
// it sees one card.  Role locks (driver, recorder, monitor) are open-file-
// description locks, so the kernel drops them when their holder dies.
#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "adapter/mapping_guard.h"

namespace vga {

struct SharedState;

enum class Clock : unsigned char { Virtual = 0, Paced = 1, Live = 2 };
std::optional<Clock> parse_clock(std::string_view name);
const char* clock_name(Clock clock);

class AdapterError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// $VGA_ADAPTER, else $XDG_RUNTIME_DIR/vga-adapter, else /tmp/vga-adapter-UID.
std::filesystem::path default_adapter_path();

// Monitor: a window shows the adapter.  MonitorStarting: a monitor is on its
// way or shows it, taken before its display is opened.  MonitorWanted: a
// monitor started by hand that finds one on its way asks it, if it gives way
// (a program's own), to close.
enum class Role : int {
    Driver = 0,
    Recorder = 1,
    Monitor = 2,
    MonitorWanted = 4,
    MonitorStarting = 5
};

class AdapterFile {
  public:
    // Opens the adapter at `path`, creating it (power-on state) when it is
    // missing or empty.  Throws AdapterError naming the path when the file
    // is not an adapter of this version.
    static AdapterFile open(const std::filesystem::path& path);
    // Opens an adapter that must be there already, for commands that only
    // look at one: throws AdapterError when `path` is missing or empty
    // instead of creating it.
    static AdapterFile open_existing(const std::filesystem::path& path);
    // Puts the adapter at `path` into the power-on state, creating it when
    // missing; its clock stays.  Refuses (AdapterError) while a program
    // drives it.
    static AdapterFile reset(const std::filesystem::path& path);
    // Removes whatever regular file stands at `path`, adapter or not, so that
    // the next open creates a fresh adapter there.
    static void replace(const std::filesystem::path& path);

    AdapterFile(AdapterFile&& other) noexcept;
    AdapterFile& operator=(AdapterFile&& other) noexcept;
    AdapterFile(const AdapterFile&) = delete;
    AdapterFile& operator=(const AdapterFile&) = delete;
    ~AdapterFile();

    SharedState& state() { return *state_; }
    const SharedState& state() const { return *state_; }
    const std::filesystem::path& path() const { return path_; }
    int fd() const { return fd_; }

    // Takes the role's lock without waiting; false when another holds it.
    bool try_lock(Role role);
    void unlock(Role role);
    // True when this open or any other holds the role's lock.
    bool lock_held(Role role) const;
    // Maps the video window (the state's `memory`) a second time, at `at`,
    // over whatever is there; guarded as the state is.  Throws AdapterError.
    void map_window(void* at);

    // Throws AdapterError when the file was cut short under this process
    // (truncated while attached): what it mapped is gone.
    void check_intact() const;

    // Whether `path` names this adapter's file (through a link, or a hard
    // link under another name), so that nothing is written over it.
    bool is_named_by(const std::filesystem::path& path) const;

  private:
    AdapterFile(std::filesystem::path path, int fd, SharedState* state);
    static AdapterFile attach(const std::filesystem::path& path, bool create);
    std::filesystem::path path_;
    int fd_ = -1;
    SharedState* state_ = nullptr;
    MappingGuard guard_;
    MappingGuard window_guard_;
    unsigned held_ = 0;  // roles this open holds, one bit each
};

}  // namespace vga
