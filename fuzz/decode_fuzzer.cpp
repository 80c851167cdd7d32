// libFuzzer target: the converter's path from an input file's bytes to the 320x200 screen
// image (format check, header, decoder, crop, shrink, fit). A refusal is a FileError; anything
// else escaping, a crash, a leak or a hang is a finding.

#include <cstddef>
#include <cstdint>

#include "lib/convert/file_error.h"
#include "tools/img/decode_image.h"
#include "tools/img/vips_support.h"

namespace {

// Smaller than the converter's limit so that each run stays quick; the limit itself is the
// same code either way.
constexpr std::uint64_t kFuzzMaxPixels = std::uint64_t(1) << 22;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vgaimg::start_vips();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const vgaimg::ByteSource source = vgaimg::ByteSource::in_memory(data, size);
    try {
        vgaimg::decode_to_screen(source, vgaimg::FitMode::Fit, kFuzzMaxPixels);
    } catch (const vgaimg::FileError&) {
    }
    return 0;
}
