// A shared mapping of the adapter's file that outlives the file being cut
// short under it.  An access past the file's new end raises SIGBUS; the
// process's handler (installed with the first guard) sees that the address
// lies in a guarded mapping, puts zeroed private memory in its place so that
// the access completes, and marks the mapping lost.  Its owner asks lost() at
// the points where it can stop cleanly.  A SIGBUS anywhere else keeps the
// action it had.
#pragma once

#include <cstddef>

namespace vga {

class MappingGuard {
  public:
    MappingGuard() = default;  // guards nothing
    MappingGuard(void* begin, std::size_t size);
    MappingGuard(MappingGuard&& other) noexcept;
    MappingGuard& operator=(MappingGuard&& other) noexcept;
    MappingGuard(const MappingGuard&) = delete;
    MappingGuard& operator=(const MappingGuard&) = delete;
    ~MappingGuard();

    // True once the file behind the mapping was found cut short.
    bool lost() const;

  private:
    int slot_ = -1;
};

}  // namespace vga
