// The hex form of a digest, whichever SHA-256 the build has.
#include <cstdio>

#include "lib/digest/digest.h"

namespace vga {

std::string sha256_hex(const void* data, std::size_t size) {
    std::string hex;
    char byte[3];
    for (unsigned char b : sha256(data, size)) {
        std::snprintf(byte, sizeof byte, "%02x", b);
        hex += byte;
    }
    return hex;
}

}  // namespace vga
