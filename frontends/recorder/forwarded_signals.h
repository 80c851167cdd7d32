// While a command runs for us, the signals that ask a process to end
// (SIGINT, SIGTERM, SIGHUP, SIGQUIT) go on to it instead of ending this
// process, which then finishes what it was doing with the command's frames.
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

    // From now on the signals go to `pid`, including any that came before.
    void forward_to(pid_t pid);
    // Once the command has ended (and its pid may be reused), the signals
    // are taken and dropped until this object goes.
    void drop();

  private:
    struct sigaction saved_[4] = {};
    sigset_t saved_mask_{};
};

}  // namespace vga
