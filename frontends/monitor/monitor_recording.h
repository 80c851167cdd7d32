// The monitor's record key: a `vga record` of the adapter shown, started and
// stopped from the window, into a numbered GIF in the capture folder.
#pragma once

#include <filesystem>
#include <memory>

#include "lib/process/child.h"

namespace vga {

// $XDG_VIDEOS_DIR/vga (made when missing) when XDG_VIDEOS_DIR is set, else
// the current folder.
std::filesystem::path capture_folder();

// `folder`/vga-recording-N.gif for the first N from 1 that is not taken.
std::filesystem::path next_recording_name(const std::filesystem::path& folder);

class MonitorRecording {
  public:
    MonitorRecording() = default;
    ~MonitorRecording();  // stops a recording still running
    MonitorRecording(const MonitorRecording&) = delete;
    MonitorRecording& operator=(const MonitorRecording&) = delete;

    // Starts recording `adapter` at `scale` (0: 320x200) unless one runs,
    // and stops it (the file finished) if one does.  Says which on standard
    // error; a recording that cannot start is said there too.
    void toggle(const std::filesystem::path& adapter, int scale);

  private:
    void stop();
    std::unique_ptr<ChildCommand> recorder_;
    std::filesystem::path target_;
};

}  // namespace vga
