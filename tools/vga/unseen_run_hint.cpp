/*
 * Follows the adapter on a background thread and prints one hint at the first frame, then ends.
 */
#include "tools/vga/unseen_run_hint.h"

#include <chrono>
#include <cstdio>

#include "adapter/frame_stream.h"

namespace vga::cli {

// The thread keeps a reference, so the adapter must outlive this object.
UnseenRunHint::UnseenRunHint(AdapterFile& adapter)
    : watcher_([&adapter](std::stop_token stop) {
          FrameReader reader(adapter, FrameReader::Mode::Follow);
          while (!stop.stop_requested()) {
              // The 100 ms limit brings the loop back to the stop check when no frames come.
              if (!reader.next(std::chrono::milliseconds(100))) continue;
              std::fputs(
                  "vga run: this run shows nowhere (no window, nothing recorded) and plays in "
                  "real time; --record TARGET records it, --window shows it, --clock virtual "
                  "runs it at full speed\n",
                  stderr);
              return;
          }
      }) {}

UnseenRunHint::~UnseenRunHint() = default;  // jthread asks the watcher to stop and joins it

}  // namespace vga::cli
