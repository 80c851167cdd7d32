#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace vga::fuzz {

// Writes `data` as the adapter state file `file` (padded with zero bytes to an adapter's size
// when shorter), then does what an attached tool does: opens it, looks at the screen, follows
// frames and publishes one. A refused file is no fault; anything else going wrong is.
void openAdapterInput(const std::uint8_t* data, std::size_t size,
                      const std::filesystem::path& file);

}  // namespace vga::fuzz
