#include "adapter/keyboard.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "adapter/bios_data.h"

namespace vga {
namespace {

constexpr std::uint8_t kBreak = 0x80;
// Port 64h without a byte waiting: self-test passed, last write was data,
// keyboard not inhibited.
constexpr std::uint8_t kControllerStatus = 0x1C;

constexpr std::uint16_t word(std::uint8_t scan, std::uint8_t character) {
    return static_cast<std::uint16_t>(scan << 8 | character);
}

// The buffer words: the character low, 00h for function keys; the grey
// arrows of the enhanced keyboard keep E0h, which AH=00h turns into 00h; F11
// and F12 come under scan codes of their own that only AH=10h/11h give.
constexpr auto kKeys = [] {
    std::array<KeyName, 12 + 5 + 4 + 26 + 10> keys{{
        {"Esc", 0x01, word(0x01, 0x1B)},       {"Enter", 0x1C, word(0x1C, 0x0D)},
        {"Space", 0x39, word(0x39, 0x20)},     {"Tab", 0x0F, word(0x0F, 0x09)},
        {"Backspace", 0x0E, word(0x0E, 0x08)}, {"Up", 0x48, word(0x48, 0xE0)},
        {"Down", 0x50, word(0x50, 0xE0)},      {"Left", 0x4B, word(0x4B, 0xE0)},
        {"Right", 0x4D, word(0x4D, 0xE0)},     {"F1", 0x3B, word(0x3B, 0)},
        {"F2", 0x3C, word(0x3C, 0)},           {"F3", 0x3D, word(0x3D, 0)},
        {"F4", 0x3E, word(0x3E, 0)},           {"F5", 0x3F, word(0x3F, 0)},
        {"F6", 0x40, word(0x40, 0)},           {"F7", 0x41, word(0x41, 0)},
        {"F8", 0x42, word(0x42, 0)},           {"F9", 0x43, word(0x43, 0)},
        {"F10", 0x44, word(0x44, 0)},          {"F11", 0x57, word(0x85, 0)},
        {"F12", 0x58, word(0x86, 0)},
    }};
    constexpr const char* kLetters[] = {"a", "b", "c", "d", "e", "f", "g", "h", "i",
                                        "j", "k", "l", "m", "n", "o", "p", "q", "r",
                                        "s", "t", "u", "v", "w", "x", "y", "z"};
    // The make codes of a to z.
    constexpr std::uint8_t kLetterScans[] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                             0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                             0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    constexpr const char* kDigits[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
    std::size_t n = 21;
    for (int i = 0; i < 26; ++i)
        keys[n++] = {kLetters[i], kLetterScans[i],
                     word(kLetterScans[i], static_cast<std::uint8_t>('a' + i))};
    for (int i = 0; i < 10; ++i) {
        const auto scan = static_cast<std::uint8_t>(i == 0 ? 0x0B : 0x01 + i);
        keys[n++] = {kDigits[i], scan, word(scan, static_cast<std::uint8_t>('0' + i))};
    }
    return keys;
}();

const KeyName* key_of_scan(std::uint8_t scan) {
    for (const KeyName& k : kKeys)
        if (k.scan == scan) return &k;
    return nullptr;
}

// Head and tail as the BIOS keeps them; a program that left them anywhere
// but on a word of the buffer finds the buffer emptied, not memory outside
// it taken for keys.
void check_ring(SharedState& s) {
    const auto valid = [](std::uint16_t at) {
        return at >= kBdaKeyBuffer && at < kBdaKeyBufferEnd && (at - kBdaKeyBuffer) % 2 == 0;
    };
    if (!valid(bda_word(s, kBdaKeyHead)) || !valid(bda_word(s, kBdaKeyTail))) {
        set_bda_word(s, kBdaKeyHead, kBdaKeyBuffer);
        set_bda_word(s, kBdaKeyTail, kBdaKeyBuffer);
    }
}

std::uint16_t next_slot(std::uint16_t at) {
    return at + 2 == kBdaKeyBufferEnd ? kBdaKeyBuffer : static_cast<std::uint16_t>(at + 2);
}

// False when the buffer is full (15 keys), as the BIOS drops a key then.
bool put_word(SharedState& s, std::uint16_t w) {
    check_ring(s);
    const std::uint16_t tail = bda_word(s, kBdaKeyTail);
    if (next_slot(tail) == bda_word(s, kBdaKeyHead)) return false;
    set_bda_word(s, tail, w);
    set_bda_word(s, kBdaKeyTail, next_slot(tail));
    return true;
}

// The next key for AH=00h/01h (`enhanced` false) or 10h/11h; `take` removes
// it.  The old functions drop the keys only the enhanced ones know (F11,
// F12) and give the grey keys' E0h as 00h.
std::optional<std::uint16_t> next_word(SharedState& s, bool enhanced, bool take) {
    check_ring(s);
    for (;;) {
        const std::uint16_t head = bda_word(s, kBdaKeyHead);
        if (head == bda_word(s, kBdaKeyTail)) return std::nullopt;
        std::uint16_t w = bda_word(s, head);
        const std::uint8_t scan = w >> 8;
        if (!enhanced && (scan == 0x85 || scan == 0x86)) {
            set_bda_word(s, kBdaKeyHead, next_slot(head));
            continue;
        }
        if (!enhanced && (w & 0xFF) == 0xE0 && scan != 0) w &= 0xFF00;
        if (take) set_bda_word(s, kBdaKeyHead, next_slot(head));
        return w;
    }
}

}  // namespace

std::span<const KeyName> key_names() { return kKeys; }

const KeyName* find_key(std::string_view name) {
    for (const KeyName& k : kKeys) {
        const std::string_view own = k.name;
        if (own.size() == name.size() &&
            std::equal(own.begin(), own.end(), name.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) ==
                       std::tolower(static_cast<unsigned char>(b));
            }))
            return &k;
    }
    return nullptr;
}

void key_event(SharedState& s, std::uint8_t code) {
    s.last_scan = code;
    s.scan_unread = 1;
    if (code & kBreak) return;
    if (const KeyName* key = key_of_scan(code)) put_word(s, key->word);
}

bool type_key(SharedState& s, std::uint8_t code) {
    if (code == 0) return false;
    std::uint32_t at = s.inbox_written.load();
    do {
        if (at - s.inbox_taken.load() >= kKeyInboxSlots) return false;
    } while (!s.inbox_written.compare_exchange_weak(at, at + 1));
    s.inbox[at % kKeyInboxSlots].store(code);
    return true;
}

void take_typed_keys(SharedState& s) {
    for (;;) {
        const std::uint32_t at = s.inbox_taken.load();
        if (at == s.inbox_written.load()) return;
        // A claimed slot its writer has not filled yet: taken next time.
        const std::uint8_t code = s.inbox[at % kKeyInboxSlots].exchange(0);
        if (code == 0) return;
        s.inbox_taken.store(at + 1);
        key_event(s, code);
    }
}

void start_key_script(SharedState& s, std::span<const ScriptedKey> keys) {
    const std::size_t n = std::min<std::size_t>(keys.size(), kKeyScriptSlots);
    std::copy_n(keys.begin(), n, s.script);
    s.script_length = static_cast<std::uint32_t>(n);
    s.script_pressed = s.script_next = 0;
    s.script_origin = s.retraces.load();
    while (s.script_next < s.script_length && s.script[s.script_next].frame == 0)
        key_event(s, s.script[s.script_next++].scan);
}

void script_retrace(SharedState& s) {
    if (s.script_length > kKeyScriptSlots) s.script_length = 0;  // not one we wrote
    if (s.script_next > s.script_length) s.script_pressed = s.script_next = s.script_length;
    for (std::uint32_t i = s.script_pressed; i < s.script_next; ++i)
        key_event(s, s.script[i].scan | kBreak);
    s.script_pressed = s.script_next;
    const std::uint64_t frame = s.retraces.load() - s.script_origin;
    // At or before: a live clock's retraces may come further apart.
    while (s.script_next < s.script_length && s.script[s.script_next].frame <= frame)
        key_event(s, s.script[s.script_next++].scan);
}

bool script_pending(const SharedState& s) {
    return s.script_next < s.script_length && s.script_length <= kKeyScriptSlots;
}

KeyService keyboard_bios(SharedState& s, std::uint16_t& ax, std::uint16_t cx,
                         std::uint16_t& flags) {
    take_typed_keys(s);
    const std::uint8_t ah = ax >> 8;
    const bool enhanced = ah >= 0x10;
    switch (ah) {
        case 0x00:
        case 0x10:
            if (auto w = next_word(s, enhanced, true)) {
                ax = *w;
                return KeyService::Answered;
            }
            return KeyService::Waiting;
        case 0x01:
        case 0x11:
            if (auto w = next_word(s, enhanced, false)) {
                ax = *w;
                flags &= ~kZeroFlag;
                return KeyService::Answered;
            }
            flags |= kZeroFlag;
            return KeyService::Idle;
        case 0x02:
            ax = static_cast<std::uint16_t>((ax & 0xFF00) | s.bios_data[kBdaShiftFlags]);
            return KeyService::Answered;
        case 0x05:
            ax = static_cast<std::uint16_t>((ax & 0xFF00) | (put_word(s, cx) ? 0 : 1));
            return KeyService::Answered;
    }
    return KeyService::NotOffered;
}

std::uint8_t read_keyboard_port(SharedState& s, std::uint16_t port) {
    take_typed_keys(s);
    if (port == 0x64) return kControllerStatus | (s.scan_unread ? 1 : 0);
    s.scan_unread = 0;
    return s.last_scan;
}

}  // namespace vga
