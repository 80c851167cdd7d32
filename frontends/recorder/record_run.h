// Runs a command attached to an adapter and records every frame it shows
// into a sink (recording.h), ending with the display as it left it.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "adapter/adapter_file.h"
#include "frontends/recorder/frame_sink.h"
#include "lib/process/child.h"
#include "lib/process/group_watchdog.h"

namespace vga {

struct RunOptions {
    std::vector<std::string> argv;      // the command and its arguments
    bool allow_monitor = false;         // let a program open a monitor window by itself
    std::filesystem::path stdout_path;  // empty: the command shares ours
    std::filesystem::path stderr_path;
    bool stdout_to_stderr = false;  // when the recording has our standard output
    // Called after each frame reaches the sink (frames so far); for progress.
    std::function<void(std::uint64_t)> on_frame;
    // The caller's, when what it must clean up outlasts this call; else
    // the run starts one of its own.
    GroupWatchdog* watchdog = nullptr;
};

// Returns the command's exit status (128 + signal when a signal ended it).
// SIGINT, SIGTERM, SIGHUP and SIGQUIT sent to this process meanwhile go to
// the command, and the recording is finished with the frames it showed.
// Throws CommandNotStarted when the command cannot be started, and the
// sink's error when the sink fails; the command is stopped first.
int record_run(AdapterFile& adapter, const RunOptions& options, FrameSink* sink);

}  // namespace vga
