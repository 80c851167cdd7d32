#include "frontends/monitor/monitor_keys.h"

#include <string_view>

#include "adapter/keyboard.h"

namespace vga {

bool is_monitor_key(SDL_Keycode key, std::uint16_t mod) {
    const bool alt = mod & KMOD_ALT;
    return key == SDLK_F10 || key == SDLK_F11 || key == SDLK_F12 ||
           (alt && (key == SDLK_RETURN || key == SDLK_KP_ENTER));
}

std::optional<std::uint8_t> adapter_make_code(SDL_Scancode scancode) {
    // SDL names the keys as the adapter does but for these two.
    std::string_view name = SDL_GetScancodeName(scancode);
    if (name == "Return") name = "Enter";
    if (name == "Escape") name = "Esc";
    if (const KeyName* key = find_key(name)) return key->scan;
    return std::nullopt;
}

}  // namespace vga
