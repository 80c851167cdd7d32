/*
 * Joins the words and blanks control bytes first and cuts last, so the limit applies to the
 * finished text.
 */
#include "tools/vga/run_title.h"

#include <filesystem>

namespace vga::cli {
namespace {

constexpr std::size_t kMaxBytes = 80;
const std::string kCut = "...";

bool continues_character(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

std::string run_title(const std::vector<std::string>& command) {
    if (command.empty()) return "";
    std::string text = std::filesystem::path(command.front()).filename().string();
    // A name ending in a slash has an empty filename().
    if (text.empty()) text = command.front();
    for (std::size_t i = 1; i < command.size(); ++i) text += ' ' + command[i];
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    if (text.size() <= kMaxBytes) return text;
    // With 100 ASCII bytes, end is 77 and the result 80; if text[77] continues a character, end
    // moves back to its first byte.
    std::size_t end = kMaxBytes - kCut.size();
    while (end > 0 && continues_character(static_cast<unsigned char>(text[end]))) --end;
    return text.substr(0, end) + kCut;
}

}  // namespace vga::cli
