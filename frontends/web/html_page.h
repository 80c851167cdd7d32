// The self-contained page: the player (its HTML, CSS and JavaScript, built
// into the program) around one compressed change stream, with what the
// page says about the recording.  Everything from outside is escaped.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vga::web {

struct PageInfo {
    std::uint64_t frames = 0;
    std::vector<std::string> command;  // empty when not known
    std::string recorded_at;           // e.g. "2026-12-21 10:40 UTC"
};

std::string html_page(const PageInfo& info, std::string_view compressed_stream);

// &, <, >, " and ' as entities; bytes that are not UTF-8 as U+FFFD.
std::string escape_html(std::string_view text);
// The command as a POSIX shell would take it back: plain words as they are,
// others in single quotes.
std::string shell_words(const std::vector<std::string>& argv);
std::string base64(std::string_view bytes);

}  // namespace vga::web
