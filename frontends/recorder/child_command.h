// A command started as a child the way `env` or `timeout` start theirs,
// but tied to this process: it begins with every signal at its default and
// none blocked, whatever this process does with them, and it gets
// `death_signal` when this process dies, however that happens.  In a
// process group of its own it can be signalled with all it starts, and it
// can have the terminal while it runs, as a shell's job does.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vga {

// The command could not be started; status() is what a shell would
// return: 127 when it was not found, 126 when it was found but cannot run.
class CommandNotStarted : public std::runtime_error {
  public:
    CommandNotStarted(const std::string& message, int status)
        : std::runtime_error(message), status_(status) {}
    int status() const { return status_; }

  private:
    int status_;
};

struct ChildSetup {
    std::vector<std::string> argv;  // argv[0] is searched on PATH unless it has a '/'
    std::vector<std::string> env;
    std::filesystem::path stdout_path;  // empty: ours
    std::filesystem::path stderr_path;
    bool stdout_to_stderr = false;   // its standard output is our standard error
    bool own_process_group = false;  // away from the terminal's Ctrl-C
    // With its own group: that group is the terminal's foreground until the
    // command ends, when our standard input is a terminal whose foreground
    // is our group (so Ctrl-C and terminal reads reach the command).
    bool take_terminal = false;
    bool quiet = false;  // no standard input or output; stderr only to a terminal
    int death_signal = 0;
};

class ChildCommand {
  public:
    // Throws CommandNotStarted.
    explicit ChildCommand(const ChildSetup& setup);
    ~ChildCommand();  // a child still running is stopped
    ChildCommand(const ChildCommand&) = delete;
    ChildCommand& operator=(const ChildCommand&) = delete;

    pid_t pid() const { return pid_; }
    // The exit status once it has ended (128 + signal when a signal ended it).
    std::optional<int> poll();
    int wait();
    // Waits up to `limit`; nullopt when it still runs.
    std::optional<int> wait_for(std::chrono::milliseconds limit);
    void signal(int sig) const;
    // To its process group (with its own group), else to it alone.
    void signal_group(int sig) const;
    // SIGTERM, then SIGKILL when it (with its own group: any process of the
    // group) has not ended after `grace`.
    int stop(std::chrono::milliseconds grace);

  private:
    std::optional<int> reap(bool block);
    void give_back_terminal();
    void follow_stop();
    pid_t pid_ = -1;
    bool own_group_ = false;
    bool has_terminal_ = false;
    std::optional<int> status_;
};

// Exit status as a shell reports it.
int shell_status(int wait_status);

}  // namespace vga
