#include "digest_sink.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "frame_digest.h"

namespace vga {

DigestSink::DigestSink(const std::filesystem::path& file) : file_(file), out_(file) {
    if (!out_)
        throw std::runtime_error("cannot write " + file.string() + ": " + std::strerror(errno));
}

void DigestSink::add(const Frame& frame) { out_ << frame_digest_line(frame) << '\n'; }

void DigestSink::finish() {
    out_.close();
    if (!out_) throw std::runtime_error("cannot write " + file_.string());
}

}  // namespace vga
