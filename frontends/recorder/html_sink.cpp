#include "frontends/recorder/html_sink.h"

#include <cstdio>
#include <ctime>
#include <stdexcept>

#include "frontends/web/html_page.h"

namespace vga {
namespace {

std::string utc_text(std::chrono::system_clock::time_point when) {
    const std::time_t t = std::chrono::system_clock::to_time_t(when);
    std::tm parts{};
    gmtime_r(&t, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M UTC", &parts);
    return text;
}

}  // namespace

HtmlSink::HtmlSink(std::filesystem::path target, HtmlLimits limits,
                   std::chrono::system_clock::time_point now)
    : target_(std::move(target)), out_(target_), limits_(limits), recorded_at_(utc_text(now)) {
    // The stream's header goes in before any frame, and its bytes count towards the unpacked total
    // too.
    web::ChangeEncoder::header(bytes_);
    stream_.add(bytes_);
    unpacked_ = bytes_.size();
}

void HtmlSink::set_command(const std::vector<std::string>& argv) { command_ = argv; }

void HtmlSink::add(const Frame& frame) {
    bytes_.clear();
    encoder_.add(frame, bytes_);
    take(bytes_);
}

// The encoder keeps the frame before: what the player holds.
void HtmlSink::repeat(const Frame&) {
    static const std::vector<std::uint8_t> kNoRecord = [] {
        std::vector<std::uint8_t> out;
        web::ChangeEncoder::repeat(out);
        return out;
    }();
    take(kNoRecord);
}

void HtmlSink::take(const std::vector<std::uint8_t>& records) {
    ++frames_;
    stream_.add(records);
    unpacked_ += records.size();
    check_size(stream_.size());
}

// Stops the recording once a page could not hold it.
void HtmlSink::check_size(std::size_t stored) const {
    const std::string problem = page_size_problem(frames_, stored, unpacked_, limits_);
    if (problem.empty()) return;
    throw std::runtime_error("not writing " + target_.string() + ": " + problem +
                             "; record to a folder/, .mp4 or .mkv instead");
}

void HtmlSink::finish() {
    if (frames_ == 0) throw std::runtime_error("no frame to write to " + target_.string());
    const std::string stream = stream_.finish();
    // Measured again because the finished stream's length need not be the size add() last checked.
    check_size(stream.size());
    const std::string page = web::html_page({frames_, command_, recorded_at_}, stream);
    out_.write(page.data(), page.size());
    out_.commit();
}

}  // namespace vga
