/*
 * Runs the recorder as a child process, with `recorder_` as the only state that says whether a
 * recording is on. toggle() picks a free file name and starts the child, or hands over to stop()
 * when one is held. The destructor goes through stop() too, which does nothing without a child.
 */
#include "frontends/monitor/monitor_recording.h"

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/sibling_program.h"

namespace vga {

std::filesystem::path capture_folder() {
    const char* videos = std::getenv("XDG_VIDEOS_DIR");
    // Set but empty counts as unset; otherwise the path would become a relative "vga".
    if (!videos || !*videos) return std::filesystem::current_path();
    std::filesystem::path folder = std::filesystem::path(videos) / "vga";
    std::filesystem::create_directories(folder);
    return folder;
}

std::filesystem::path next_recording_name(const std::filesystem::path& folder) {
    // Gaps are filled: with 1 and 3 taken, the result is 2.
    for (unsigned n = 1;; ++n) {
        std::filesystem::path path = folder / ("vga-recording-" + std::to_string(n) + ".gif");
        std::error_code error;
        if (!std::filesystem::exists(path, error) && !error) return path;
    }
}

MonitorRecording::~MonitorRecording() { stop(); }

void MonitorRecording::toggle(const std::filesystem::path& adapter, int scale) {
    if (recorder_) {
        stop();
        return;
    }
    // Making the folder can throw; caught here, it costs the recording but not the window.
    try {
        target_ = next_recording_name(capture_folder());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "vga monitor: cannot record: %s\n", error.what());
        return;
    }
    // The vga executable this monitor runs in records; it takes every frame.
    const std::filesystem::path vga = sibling_program("vga");
    ChildSetup setup;
    setup.argv = {vga.string(), "record", "--adapter", adapter.string()};
    if (scale) setup.argv.insert(setup.argv.end(), {"--scale", std::to_string(scale)});
    setup.argv.push_back(target_.string());
    setup.env = our_environment();
    try {
        // If this throws, `recorder_` stays null, so the next key press tries again.
        recorder_ = std::make_unique<ChildCommand>(setup);
    } catch (const CommandNotStarted& failed) {
        std::fprintf(stderr, "vga monitor: cannot start %s: %s\n", vga.c_str(),
                     std::strerror(failed.error()));
        return;
    }
    std::fprintf(stderr, "vga monitor: recording to %s (F10 stops)\n", target_.c_str());
}

void MonitorRecording::stop() {
    if (!recorder_) return;
    recorder_->signal(SIGINT);  // vga record finishes the file and says so
    // Blocks until the child has ended; only then does the reset let toggle() start another.
    recorder_->wait();
    recorder_.reset();
}

}  // namespace vga
