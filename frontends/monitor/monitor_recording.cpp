#include "monitor_recording.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

#include "sibling_program.h"

extern char** environ;

namespace vga {

std::filesystem::path capture_folder() {
    const char* videos = std::getenv("XDG_VIDEOS_DIR");
    if (!videos || !*videos) return std::filesystem::current_path();
    std::filesystem::path folder = std::filesystem::path(videos) / "vga";
    std::filesystem::create_directories(folder);
    return folder;
}

std::filesystem::path next_recording_name(const std::filesystem::path& folder) {
    for (unsigned n = 1;; ++n) {
        std::filesystem::path path = folder / ("vga-recording-" + std::to_string(n) + ".gif");
        std::error_code error;
        if (!std::filesystem::exists(path, error) && !error) return path;
    }
}

MonitorRecording::~MonitorRecording() { stop(); }

void MonitorRecording::toggle(const std::filesystem::path& adapter, int scale) {
    if (recorder_ > 0) {
        stop();
        return;
    }
    try {
        target_ = next_recording_name(capture_folder());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "vga monitor: cannot record: %s\n", error.what());
        return;
    }
    // The vga executable this monitor runs in records; it takes every frame.
    const std::filesystem::path vga = sibling_program("vga");
    std::vector<std::string> args = {"vga", "record", "--adapter", adapter.string()};
    if (scale) args.insert(args.end(), {"--scale", std::to_string(scale)});
    args.push_back(target_.string());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int rc = posix_spawn(&recorder_, vga.c_str(), nullptr, nullptr, argv.data(), environ);
    if (rc != 0) {
        recorder_ = -1;
        std::fprintf(stderr, "vga monitor: cannot start %s: %s\n", vga.c_str(), std::strerror(rc));
        return;
    }
    std::fprintf(stderr, "vga monitor: recording to %s (F10 stops)\n", target_.c_str());
}

void MonitorRecording::stop() {
    if (recorder_ <= 0) return;
    ::kill(recorder_, SIGINT);  // vga record finishes the file and says so
    int status = 0;
    while (::waitpid(recorder_, &status, 0) < 0 && errno == EINTR) {
    }
    recorder_ = -1;
}

}  // namespace vga
