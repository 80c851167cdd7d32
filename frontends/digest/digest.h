#pragma once

#include <cstddef>
#include <string>

namespace vga {

// SHA-256 of a block, as 64 lower-case hex digits.
std::string sha256_hex(const void* data, std::size_t size);

}  // namespace vga
