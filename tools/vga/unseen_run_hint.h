// A paced run that nothing shows or records plays for its whole length in
// silence.  Once the command shows its first frame, this says so on
// standard error, with what would show or record it.
#pragma once

#include <thread>

#include "adapter/adapter_file.h"

namespace vga::cli {

class UnseenRunHint {
  public:
    explicit UnseenRunHint(AdapterFile& adapter);
    ~UnseenRunHint();  // stops watching; says nothing more
    UnseenRunHint(const UnseenRunHint&) = delete;
    UnseenRunHint& operator=(const UnseenRunHint&) = delete;

  private:
    std::jthread watcher_;
};

}  // namespace vga::cli
