// Keys typed into the monitor window: which the window keeps for itself
// (F10 recording, F11 and Alt+Enter fullscreen, F12 screenshot; Esc once no
// program runs), and the adapter's make code of the rest.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <optional>

namespace vga {

// Whether the key is one of the window's own, while a program runs.
bool is_monitor_key(SDL_Keycode key, std::uint16_t mod);

// The set-1 make code of a key the adapter knows (keyboard.h), by where it
// sits on the keyboard; nullopt for any other.
std::optional<std::uint8_t> adapter_make_code(SDL_Scancode scancode);

}  // namespace vga
