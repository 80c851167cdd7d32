// A small process that cleans up after us once we are gone, however we
// went: even SIGKILL, which no handler or destructor of ours sees and whose
// parent-death signal reaches only the command itself, not what it started.
// It stops the command's process group and removes the files we would have
// removed on the way out.  It waits on a pipe that only we can write; the
// pipe ends when we do.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <vector>

namespace vga {

class GroupWatchdog {
  public:
    // Starts the watchdog, before the command; throws std::system_error.
    // `leftovers` are removed should we end without the destructor (a file,
    // or a folder with the files in it).
    explicit GroupWatchdog(const std::vector<std::filesystem::path>& leftovers = {});
    // Ends our side of the pipe, so the group is stopped, and reaps it;
    // the leftovers are left to their owners.
    ~GroupWatchdog();
    GroupWatchdog(const GroupWatchdog&) = delete;
    GroupWatchdog& operator=(const GroupWatchdog&) = delete;

    // The process group to stop.
    void watch(pid_t group);
    // One more leftover, made after the start (a few, each shorter than
    // PATH_MAX, are kept).
    void remove_too(const std::filesystem::path& leftover);

  private:
    void send(const void* data, std::size_t size) const;
    void say(char byte) const;
    pid_t pid_ = -1;
    pid_t group_ = 0;
    int pipe_ = -1;
};

}  // namespace vga
