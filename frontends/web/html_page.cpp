#include "frontends/web/html_page.h"

#include <cstdio>
#include <map>
#include <stdexcept>

#include "adapter/retrace_rate.h"
#include "frontends/web/player_files.h"

namespace vga::web {
namespace {

// Length of the well-formed UTF-8 sequence at the start of `s`, or 0.
std::size_t utf8_length(std::string_view s) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    // Reads the first byte unchecked, so `s` must not be empty; escape_html's loop condition sees
    // to that.
    const unsigned char lead = byte(0);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    // 80 to BF can only continue a sequence, and C0 and C1 could only start overlong forms, so
    // none of them is a valid lead.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
    } else {
        return 0;
    }
    // The size test comes first, so that a sequence cut off by the end of the text is refused
    // before its missing bytes are read. E0 80 80 fails here because 80 is below the raised bound
    // A0.
    if (s.size() < length || byte(1) < low || byte(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    return length;
}

bool plain_word(std::string_view word) {
    // An empty word must count as not plain: shell_words then writes it as '', where bare it would
    // vanish from the command.
    if (word.empty()) return false;
    for (char c : word) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') ||
                        std::string_view("_@%+=:,./-").find(c) != std::string_view::npos;
        if (!ok) return false;
    }
    return true;
}

// Replaces every @@NAME@@ of the template in one pass; a value is never
// searched for markers itself.
std::string fill(std::string_view page,
                 const std::map<std::string, std::string, std::less<>>& values) {
    std::string out;
    std::size_t at = 0;
    while (true) {
        const std::size_t open = page.find("@@", at);
        if (open == std::string_view::npos) break;
        const std::size_t close = page.find("@@", open + 2);
        // An opening @@ without a partner is no marker; it is copied with the rest of the page
        // after the loop.
        if (close == std::string_view::npos) break;
        const auto value = values.find(page.substr(open + 2, close - open - 2));
        if (value == values.end())
            throw std::logic_error("player page: unknown marker " +
                                   std::string(page.substr(open, close + 2 - open)));
        out.append(page.substr(at, open - at));
        out.append(value->second);
        at = close + 2;
    }
    out.append(page.substr(at));
    return out;
}

std::string seconds_text(std::uint64_t frames) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(frames) / kRefreshHz);
    return text;
}

}  // namespace

std::string escape_html(std::string_view text) {
    std::string out;
    while (!text.empty()) {
        const std::size_t length = utf8_length(text);
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            // Dropping only one byte lets decoding resume at the next valid character: E2 82 41
            // gives two U+FFFD and then "A".
            text.remove_prefix(1);
            continue;
        }
        // The first byte is enough to decide, since the escaped characters are ASCII and a longer
        // sequence starts at C2 or above.
        switch (text[0]) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out.append(text.substr(0, length));
        }
        text.remove_prefix(length);
    }
    return out;
}

std::string shell_words(const std::vector<std::string>& argv) {
    std::string out;
    for (const std::string& word : argv) {
        if (!out.empty()) out += ' ';
        if (plain_word(word)) {
            out += word;
            continue;
        }
        out += '\'';
        // Nothing can be escaped inside single quotes, so a quote closes the string, adds an
        // escaped quote and reopens it: it's becomes 'it'\''s'.
        for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
        out += '\'';
    }
    return out;
}

std::string base64(std::string_view bytes) {
    static constexpr char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // The exact output length, with each started group of three counted whole: 4 bytes give 6 / 3
    // * 4 = 8 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    for (; i + 2 < bytes.size(); i += 3) {
        // Three bytes form 24 bits, read as four 6-bit digits from the top: "Man" is 4D616E,
        // digits 19, 22, 5 and 46, so "TWFu".
        const unsigned v = (at(i) << 16) | (at(i + 1) << 8) | at(i + 2);
        for (int shift : {18, 12, 6, 0}) out += kDigits[(v >> shift) & 63];
    }
    if (i < bytes.size()) {
        const bool two = i + 1 < bytes.size();
        // One or two bytes are left; missing ones count as zero bits and '=' fills the group to
        // four, so "M" gives "TQ==" and "Ma" gives "TWE=".
        const unsigned v = (at(i) << 16) | (two ? at(i + 1) << 8 : 0);
        out += kDigits[(v >> 18) & 63];
        out += kDigits[(v >> 12) & 63];
        out += two ? kDigits[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::string html_page(const PageInfo& info, std::string_view compressed_stream) {
    const std::string command = info.command.empty() ? "" : shell_words(info.command);
    const std::string title = command.empty() ? "VGA recording" : "VGA recording: " + command;
    return fill(player_page(),
                {
                    {"TITLE", escape_html(title)},
                    {"COMMAND", escape_html(command.empty() ? "(not known)" : command)},
                    {"DATE", escape_html(info.recorded_at)},
                    {"FRAMES", std::to_string(info.frames)},
                    {"SECONDS", seconds_text(info.frames)},
                    {"STREAM", base64(compressed_stream)},
                });
}

}  // namespace vga::web
