#include "frontends/recorder/stb_deflate.h"

#include <cstdlib>
#include <memory>
#include <new>

// Defined with stb's PNG writer (Debian's build on Linux, stb_write.c on
// the web), which declares it only where it defines it.
extern "C" unsigned char* stbi_zlib_compress(unsigned char* data, int data_len, int* out_len,
                                             int quality);

namespace vga {

std::vector<unsigned char> stb_deflate(std::span<const unsigned char> bytes) {
    // stb's compressor makes no block at all of nothing, which no inflater
    // takes: this is an empty final block and the Adler-32 of nothing.
    if (bytes.empty()) return {0x78, 0x01, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01};
    int size = 0;
    // Quality is how many earlier matches a match is sought among: stb's PNG
    // writer's own 8.
    const std::unique_ptr<unsigned char, decltype(&std::free)> packed(
        stbi_zlib_compress(const_cast<unsigned char*>(bytes.data()), static_cast<int>(bytes.size()),
                           &size, 8),
        &std::free);
    if (!packed) throw std::bad_alloc();
    return {packed.get(), packed.get() + size};
}

}  // namespace vga
