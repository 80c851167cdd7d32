// While a command runs for us, the signals that ask a process to end
// (SIGINT, SIGTERM, SIGHUP, SIGQUIT) go on to it instead of ending this
// process, which then finishes what it was doing with the command's frames.
// They go to the command's whole process group, so that what the command
// started itself (a shell's children) gets them too.
// One made while another lives takes the signals over and hands them back.
#pragma once

#include <signal.h>
#include <sys/types.h>

namespace vga {

class ForwardedSignals {
  public:
    // Takes the signals, held back until forward_to() names the command.
    ForwardedSignals();
    ~ForwardedSignals();  // puts the dispositions and the mask back
    ForwardedSignals(const ForwardedSignals&) = delete;
    ForwardedSignals& operator=(const ForwardedSignals&) = delete;

    // From now on the signals go to the process group `group`, including
    // any that came before.
    void forward_to_group(pid_t group);
    // Once the command has ended (and its pid may be reused), the signals
    // are taken and dropped until this object goes.
    void drop();

    // The first of the signals that came while held and waits, else 0.
    static int pending();

  private:
    struct sigaction saved_[4] = {};
    sigset_t saved_mask_{};
};

}  // namespace vga
