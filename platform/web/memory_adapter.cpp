// The adapter on the web: one card in the module's own memory instead of a
// shared file.  A page runs one program at a time in a module of its own and
// carries the card's state from one run to the next (state_bytes() tells
// how much of it), so "open" only puts a card that was never set up into
// the power-on state, and the role locks only stop a second holder inside
// this module.
#include "platform/web/memory_adapter.h"

#include <cstring>

#include "adapter/adapter_file.h"
#include "adapter/bios.h"
#include "adapter/shared_state.h"

namespace vga {
namespace {

alignas(4096) SharedState card;
unsigned card_locks = 0;  // roles held by any open of the card

void make_power_on(SharedState& s, Clock clock) {
    power_on(s);
    s.clock = static_cast<std::uint8_t>(clock);
    s.version = kAdapterVersion;
    s.size = sizeof(SharedState);
    std::memcpy(s.magic, kAdapterMagic, sizeof s.magic);
}

}  // namespace

SharedState& memory_card() { return card; }

std::size_t state_bytes() { return offsetof(SharedState, ring); }

std::filesystem::path default_adapter_path() { return "memory"; }

AdapterFile AdapterFile::attach(const std::filesystem::path& path, bool) {
    if (std::memcmp(card.magic, kAdapterMagic, sizeof card.magic) != 0 ||
        card.version != kAdapterVersion || card.size != sizeof(SharedState))
        make_power_on(card, Clock::Paced);
    return AdapterFile(path, -1, &card);
}

AdapterFile AdapterFile::open(const std::filesystem::path& path) { return attach(path, true); }

AdapterFile AdapterFile::open_existing(const std::filesystem::path& path) {
    return attach(path, false);
}

AdapterFile AdapterFile::reset(const std::filesystem::path& path) {
    AdapterFile file = open(path);
    if (file.lock_held(Role::Driver))
        throw AdapterError("adapter " + path.string() + ": a program is running on it");
    make_power_on(card, static_cast<Clock>(card.clock));
    return file;
}

void AdapterFile::replace(const std::filesystem::path&) { card.magic[0] = 0; }

AdapterFile::~AdapterFile() { card_locks &= ~held_; }

bool AdapterFile::try_lock(Role role) {
    const unsigned bit = 1u << static_cast<int>(role);
    if (card_locks & bit) return false;
    card_locks |= bit;
    held_ |= bit;
    return true;
}

void AdapterFile::unlock(Role role) {
    const unsigned bit = 1u << static_cast<int>(role);
    if (held_ & bit) card_locks &= ~bit;
    held_ &= ~bit;
}

bool AdapterFile::lock_held(Role role) const {
    return (card_locks & (1u << static_cast<int>(role))) != 0;
}

bool AdapterFile::is_named_by(const std::filesystem::path& path) const { return path == path_; }

}  // namespace vga
