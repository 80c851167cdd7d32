// What an AdapterFile is on every host: a name, a descriptor (or none) and
// the state it reaches, guarded against its file being cut short, moved as
// one.
#include <utility>

#include "adapter/adapter_file.h"
#include "adapter/shared_state.h"

namespace vga {

AdapterFile::AdapterFile(std::filesystem::path path, int fd, SharedState* state)
    : path_(std::move(path)), fd_(fd), state_(state), guard_(state, sizeof(SharedState)) {}

AdapterFile::AdapterFile(AdapterFile&& other) noexcept
    : path_(std::move(other.path_)),
      fd_(std::exchange(other.fd_, -1)),
      state_(std::exchange(other.state_, nullptr)),
      guard_(std::move(other.guard_)),
      window_guard_(std::move(other.window_guard_)),
      held_(std::exchange(other.held_, 0)) {}

AdapterFile& AdapterFile::operator=(AdapterFile&& other) noexcept {
    std::swap(path_, other.path_);
    std::swap(fd_, other.fd_);
    std::swap(state_, other.state_);
    std::swap(guard_, other.guard_);
    std::swap(window_guard_, other.window_guard_);
    std::swap(held_, other.held_);
    return *this;
}

void AdapterFile::check_intact() const {
    if (guard_.lost() || window_guard_.lost())
        throw AdapterError("adapter " + path_.string() + ": its file was truncated while in use");
}

}  // namespace vga
