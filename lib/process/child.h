// A child process described once and started one way: the command as `env`
// or `timeout` start theirs, tied to this process.  It begins with every
// signal at its default and none blocked, whatever this process does with
// them (unless told to keep those ignored), and it gets `death_signal` when
// this process dies, however that happens.  In a process group of its own
// it can be signalled with all it starts, and it can have the terminal
// while it runs, as a shell's job does.  Its pidfd lets a wait for its end
// be combined with other events.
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
    CommandNotStarted(const std::string& message, int status, int error)
        : std::runtime_error(message), status_(status), error_(error) {}
    int status() const { return status_; }
    int error() const { return error_; }  // the errno of the failed step

  private:
    int status_;
    int error_;
};

// Where one of the child's standard streams goes.
struct Stream {
    enum class Kind {
        Inherit,             // ours
        Null,                // /dev/null
        NullUnlessTerminal,  // ours when it is a terminal, else /dev/null
        File,                // `path`, made or emptied
        Descriptor,          // our descriptor `fd`
    };
    Kind kind = Kind::Inherit;
    std::filesystem::path path;
    int fd = -1;

    static Stream null() { return {Kind::Null, {}, -1}; }
    static Stream null_unless_terminal() { return {Kind::NullUnlessTerminal, {}, -1}; }
    // An empty path keeps ours.
    static Stream file(std::filesystem::path path) {
        return path.empty() ? Stream{} : Stream{Kind::File, std::move(path), -1};
    }
    static Stream descriptor(int fd) { return {Kind::Descriptor, {}, fd}; }
};

struct ChildSetup {
    std::vector<std::string> argv;  // argv[0] is searched on PATH unless it has a '/'
    // The file to run, searched as argv[0] would be; empty: argv[0].  Lets a
    // program be told the name it is known by.
    std::string program;
    std::vector<std::string> env;
    std::filesystem::path folder;  // its working folder; empty: ours
    Stream in, out, err;
    // No descriptor of ours but the three streams: none that another
    // process waits to see closed, nor a lock.
    bool only_standard_streams = false;
    bool own_process_group = false;  // away from the terminal's Ctrl-C
    // With its own group: that group is the terminal's foreground until the
    // command ends, when our standard input is a terminal whose foreground
    // is our group (so Ctrl-C and terminal reads reach the command).
    bool take_terminal = false;
    // Signals we ignore stay ignored in it, as exec leaves them.
    bool keep_ignored_signals = false;
    int death_signal = 0;
};

// This process's environment, entry by entry.
std::vector<std::string> our_environment();

class ChildCommand {
  public:
    // Throws CommandNotStarted.
    explicit ChildCommand(const ChildSetup& setup);
    ~ChildCommand();  // a child still running is stopped
    ChildCommand(const ChildCommand&) = delete;
    ChildCommand& operator=(const ChildCommand&) = delete;

    pid_t pid() const { return pid_; }
    // Readable once the child has ended; -1 on a kernel without pidfds.
    int pidfd() const { return pidfd_; }
    // The exit status once it has ended (128 + signal when a signal ended it).
    std::optional<int> poll();
    int wait();
    // Waits (asleep) up to `limit`; nullopt when it still runs.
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
    int pidfd_ = -1;
    bool own_group_ = false;
    bool has_terminal_ = false;
    std::optional<int> status_;
};

// Starts a child that is nobody's: in a session of its own, re-parented to
// init, so that it is never a zombie of ours and outlives us and our
// terminal session.  Throws CommandNotStarted.
void start_detached(const ChildSetup& setup);

// Runs the command in this process's place, with `setup.env` (its streams
// and signals as they are here).  Returns only by throwing CommandNotStarted.
[[noreturn]] void replace_process(const ChildSetup& setup);

// Exit status as a shell reports it.
int shell_status(int wait_status);

}  // namespace vga
