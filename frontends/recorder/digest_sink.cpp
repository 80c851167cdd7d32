#include "frontends/recorder/digest_sink.h"

#include <string>

#include "lib/digest/frame_digest.h"

namespace vga {

DigestSink::DigestSink(const std::filesystem::path& file) : out_(file) {}

void DigestSink::add(const Frame& frame) {
    const std::string line = digests_.line(frame) + '\n';
    out_.write(line.data(), line.size());
}

// The file shows up under its name only when every line is in it.
void DigestSink::finish() { out_.commit(); }

}  // namespace vga
