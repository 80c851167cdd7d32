#include "lib/files/fifo_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace vga {

FifoReader::FifoReader(const std::filesystem::path& target) {
    struct stat st {};
    if (target == "-" || ::stat(target.c_str(), &st) != 0 || !S_ISFIFO(st.st_mode)) return;
    fd_ = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    missing_ = fd_ < 0 && errno == ENXIO;
}

FifoReader::~FifoReader() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace vga
