// The keyboard as a program sees it through the BIOS and the controller:
//   port 60h   the controller's last byte: a set-1 make code, or the break
//              code (make | 80h) when the key goes up
//   port 64h   status; bit 0 set while a byte has come that port 60h has not
//              given yet
//   int 16h    AH=00h/10h take a key (waiting for one), AH=01h/11h look at
//              the next one (ZF set when none waits), AH=02h shift flags,
//              AH=05h put CX into the buffer (AL=1 when it is full)
// The BIOS keeps the keys in the data area's 16-word ring (bios_data.h),
// where a program may look and flush it as on a PC.  Keys come from a run's
// script (pressed as a retrace begins, released at the next) and from a
// window, which queues them for the driver.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "adapter/shared_state.h"

namespace vga {

struct KeyName {
    const char* name;    // as scripts and windows name it
    std::uint8_t scan;   // set-1 make code at port 60h
    std::uint16_t word;  // what the BIOS puts into the buffer
};

// Esc, Enter, Space, Tab, Backspace, the arrows, F1-F12, a-z and 0-9.
std::span<const KeyName> key_names();
// The key called `name`, in any case; nullptr when there is none.
const KeyName* find_key(std::string_view name);

// A key goes down (a make code: into the buffer) or up (a break code) now.
void key_event(SharedState& s, std::uint8_t code);
// From a process other than the driver (a window): queues the make or break
// code for the driver, which takes it at its next retrace or keyboard
// access.  False when the queue is full (the driver has not run for a while).
bool type_key(SharedState& s, std::uint8_t code);
// The driver takes the codes typed so far.
void take_typed_keys(SharedState& s);

// Scripted keys: a key script starts now (frame 0 keys are pressed at
// once); at each retrace the keys of the one before go up and that
// retrace's keys go down.
void start_key_script(SharedState& s, std::span<const ScriptedKey> keys);
void script_retrace(SharedState& s);
// Whether the script still has a key to press.
bool script_pending(const SharedState& s);

enum class KeyService {
    Answered,
    Waiting,     // AH=00h/10h with the buffer empty: ask again after a retrace
    Idle,        // AH=01h/11h found nothing (ZF set)
    NotOffered,  // another function
};
// int 16h with the registers in `regs`.
KeyService keyboard_bios(SharedState& s, std::uint16_t& ax, std::uint16_t cx, std::uint16_t& flags);

// Port 60h and 64h reads.
std::uint8_t read_keyboard_port(SharedState& s, std::uint16_t port);
inline bool is_keyboard_port(std::uint16_t port) { return port == 0x60 || port == 0x64; }

inline constexpr std::uint16_t kZeroFlag = 0x0040;

}  // namespace vga
