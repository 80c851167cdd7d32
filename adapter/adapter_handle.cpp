// What an AdapterFile is on every host: a name, a descriptor (or none) and
// the state it reaches, moved as one.
#include <utility>

#include "adapter_file.h"

namespace vga {

AdapterFile::AdapterFile(std::filesystem::path path, int fd, SharedState* state)
    : path_(std::move(path)), fd_(fd), state_(state) {}

AdapterFile::AdapterFile(AdapterFile&& other) noexcept
    : path_(std::move(other.path_)),
      fd_(std::exchange(other.fd_, -1)),
      state_(std::exchange(other.state_, nullptr)),
      held_(std::exchange(other.held_, 0)) {}

AdapterFile& AdapterFile::operator=(AdapterFile&& other) noexcept {
    std::swap(path_, other.path_);
    std::swap(fd_, other.fd_);
    std::swap(state_, other.state_);
    std::swap(held_, other.held_);
    return *this;
}

}  // namespace vga
