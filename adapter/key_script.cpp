#include "adapter/key_script.h"

#include <charconv>
#include <string>

#include "adapter/keyboard.h"

namespace vga {
namespace {

std::string quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

}  // namespace

std::string key_name_list() {
    std::string names;
    for (const KeyName& k : key_names()) {
        const std::string_view n = k.name;
        const bool function_key = n.size() > 1 && n[0] == 'F' && n[1] >= '0' && n[1] <= '9';
        if (n.size() > 1 && !function_key) names += std::string(n) + ", ";
    }
    return names + "F1-F12, a-z, 0-9";
}

std::vector<ScriptedKey> parse_key_script(std::string_view script) {
    std::vector<ScriptedKey> keys;
    if (script.empty()) throw KeyScriptError("an empty script; FRAME:KEY[,FRAME:KEY...]");
    for (std::size_t start = 0; start <= script.size();) {
        std::size_t end = script.find(',', start);
        if (end == std::string_view::npos) end = script.size();
        const std::string_view item = script.substr(start, end - start);
        start = end + 1;
        const std::size_t colon = item.find(':');
        if (colon == std::string_view::npos)
            throw KeyScriptError(quoted(item) + " is not FRAME:KEY");
        const std::string_view frame_text = item.substr(0, colon);
        const std::string_view name = item.substr(colon + 1);
        std::uint64_t frame = 0;
        const auto [at, error] =
            std::from_chars(frame_text.data(), frame_text.data() + frame_text.size(), frame);
        if (frame_text.empty() || error != std::errc() ||
            at != frame_text.data() + frame_text.size())
            throw KeyScriptError("frame " + quoted(frame_text) + " in " + quoted(item) +
                                 " is not a number of retraces");
        const KeyName* key = find_key(name);
        if (!key) {
            throw KeyScriptError("key " + quoted(name) + " in " + quoted(item) +
                                 " is not a key name (" + key_name_list() + ")");
        }
        if (!keys.empty() && frame < keys.back().frame)
            throw KeyScriptError("frame " + std::to_string(frame) + " in " + quoted(item) +
                                 " comes before frame " + std::to_string(keys.back().frame) +
                                 "; frames go in order");
        if (keys.size() == kKeyScriptSlots)
            throw KeyScriptError("more than " + std::to_string(kKeyScriptSlots) + " keys");
        keys.push_back({frame, key->scan});
    }
    return keys;
}

}  // namespace vga
