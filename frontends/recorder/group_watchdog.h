// A small process that stops a command's process group once we are gone,
// however we went: even SIGKILL, which no handler of ours sees and whose
// parent-death signal reaches only the command itself, not what it started.
// It waits on a pipe that only we can write; the pipe ends when we do.
#pragma once

#include <sys/types.h>

namespace vga {

class GroupWatchdog {
  public:
    // Starts the watchdog, before the command; throws std::system_error.
    GroupWatchdog();
    // Ends our side of the pipe, so the group is stopped, and reaps it.
    ~GroupWatchdog();
    GroupWatchdog(const GroupWatchdog&) = delete;
    GroupWatchdog& operator=(const GroupWatchdog&) = delete;

    // The process group to stop.
    void watch(pid_t group);

  private:
    pid_t pid_ = -1;
    pid_t group_ = 0;
    int pipe_ = -1;
};

}  // namespace vga
