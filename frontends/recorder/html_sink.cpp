#include "html_sink.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <stdexcept>

#include "html_page.h"

namespace vga {
namespace {

std::filesystem::path folder_of(const std::filesystem::path& target) {
    const std::filesystem::path parent = target.parent_path();
    return parent.empty() ? "." : parent;
}

[[noreturn]] void fail(const std::filesystem::path& target, int error) {
    throw std::runtime_error("cannot write " + target.string() + ": " + std::strerror(error));
}

// Writes `data` to a hidden temporary file beside `target` and renames it
// over the target, so the target is either the whole page or untouched.
void write_whole(const std::filesystem::path& target, const std::string& data) {
    std::string temporary =
        (folder_of(target) / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = mkstemp(temporary.data());
    if (fd < 0) fail(target, errno);
    const mode_t mask = umask(0);  // mkstemp makes the file private; a page is for sharing
    umask(mask);
    std::size_t done = 0;
    int error = fchmod(fd, 0666 & ~mask) == 0 ? 0 : errno;
    while (error == 0 && done < data.size()) {
        const ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno != EINTR) error = errno;
        if (n > 0) done += static_cast<std::size_t>(n);
    }
    if (close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && std::rename(temporary.c_str(), target.c_str()) != 0) error = errno;
    if (error != 0) {
        unlink(temporary.c_str());
        fail(target, error);
    }
}

std::string utc_text(std::chrono::system_clock::time_point when) {
    const std::time_t t = std::chrono::system_clock::to_time_t(when);
    std::tm parts{};
    gmtime_r(&t, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M UTC", &parts);
    return text;
}

std::string megabytes(std::size_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3g", static_cast<double>(bytes) / 1e6);
    return text;
}

}  // namespace

HtmlSink::HtmlSink(std::filesystem::path target, HtmlLimits limits,
                   std::chrono::system_clock::time_point now)
    : target_(std::move(target)), limits_(limits), recorded_at_(utc_text(now)) {
    // Found out now rather than after the whole run.
    if (access(folder_of(target_).c_str(), W_OK) != 0) fail(target_, errno);
    web::ChangeEncoder::header(bytes_);
    stream_.add(bytes_);
    unpacked_ = bytes_.size();
}

void HtmlSink::set_command(const std::vector<std::string>& argv) { command_ = argv; }

void HtmlSink::add(const Frame& frame) {
    ++frames_;
    if (too_large_) return;
    bytes_.clear();
    encoder_.add(frame, bytes_);
    stream_.add(bytes_);
    unpacked_ += bytes_.size();
    too_large_ = stream_.size() > limits_.stored || unpacked_ > limits_.unpacked;
}

void HtmlSink::finish() {
    if (frames_ == 0)
        throw std::runtime_error("cannot write " + target_.string() + ": the run showed no frame");
    std::string stream = too_large_ ? std::string() : stream_.finish();
    if (too_large_ || stream.size() > limits_.stored)
        throw std::runtime_error(
            "not writing " + target_.string() + ": " + std::to_string(frames_) +
            " frames are more than one page holds (at most " + megabytes(limits_.stored) +
            " MB of stream, " + megabytes(limits_.unpacked) +
            " MB unpacked); record to a folder/, .mp4 or .mkv instead");
    write_whole(target_, web::html_page({frames_, command_, recorded_at_}, stream));
}

}  // namespace vga
