// The one way this system takes signals for a while: to note a request to
// stop (SIGINT, SIGTERM, ...), to pass such signals on to a child's process
// group instead of ending this process, or to ignore them.  Each scope puts
// the dispositions and the signal mask it found back when it ends; one made
// while another lives takes the signals over and hands them back.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <initializer_list>
#include <vector>

namespace vga {

class SignalScope {
  public:
    enum class Action {
        Note,       // noted (came()); a blocking call in progress goes on
        Interrupt,  // noted; a blocking call in progress fails with EINTR
        Ignore,     // nothing happens (a write past the size limit or into
                    // a pipe with no reader then fails with a reason instead)
    };

    SignalScope(std::initializer_list<int> signals, Action action);
    ~SignalScope();
    SignalScope(const SignalScope&) = delete;
    SignalScope& operator=(const SignalScope&) = delete;

    // From now on they wait, blocked, until forward_to_group() or the
    // scope's end; came() sees them.
    void hold();
    // From now on each one that comes also goes to the process group
    // `group`, those held included.
    void forward_to_group(pid_t group);
    // Once the group's leader has ended (and its number may be reused),
    // they are only noted.
    void drop();
    // The first of them that came or waits held, else 0.
    int came() const;

  private:
    std::vector<int> signals_;
    std::vector<struct sigaction> saved_;
    sigset_t set_{};
    sigset_t saved_mask_{};
    bool saves_state_ = false;  // an ignoring scope leaves the noting one's state alone
    pid_t saved_target_ = 0;
    int saved_came_ = 0;
};

// SIGINT, SIGTERM, SIGHUP and SIGQUIT: what asks a process to end.
inline constexpr std::initializer_list<int> kEndSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// For a command that writes files: a write past the file size limit
// (SIGXFSZ) or into a FIFO whose reader left (SIGPIPE) is an error to
// report, not the death of the process.
inline SignalScope ignore_write_signals() {
    return SignalScope({SIGXFSZ, SIGPIPE}, SignalScope::Action::Ignore);
}

}  // namespace vga
