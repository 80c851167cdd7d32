#pragma once

#include <array>
#include <cstddef>
#include <string>

namespace vga {

// SHA-256 of a block.
std::array<unsigned char, 32> sha256(const void* data, std::size_t size);
// The same as 64 lower-case hex digits.
std::string sha256_hex(const void* data, std::size_t size);

}  // namespace vga
