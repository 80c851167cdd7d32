#include "lib/digest/digest.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace vga {

std::array<unsigned char, 32> sha256(const void* data, std::size_t size) {
    std::array<unsigned char, 32> md;
    unsigned int length = 0;
    if (EVP_Digest(data, size, md.data(), &length, EVP_sha256(), nullptr) != 1 ||
        length != md.size())
        throw std::runtime_error("SHA-256 failed");
    return md;
}

}  // namespace vga
