// While a recording runs, the signals that ask a process to end (SIGINT,
// SIGTERM, SIGHUP) only end the recording, which is then finished rather
// than lost.  Taken before the output file is made, so that no signal can
// leave a half-made file behind.
#pragma once

#include <signal.h>

namespace vga {

class StopSignals {
  public:
    StopSignals();
    ~StopSignals();  // puts the dispositions back
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // True once one of the signals came.
    bool stopped() const;

  private:
    struct sigaction saved_[3] = {};
};

}  // namespace vga
