#include "lib/convert/byte_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "lib/convert/decode_error.h"

namespace vgaimg {

ByteSource ByteSource::open_file(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) throw FileError(file, std::strerror(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        throw FileError(file, std::strerror(error));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        throw FileError(file,
                        S_ISDIR(st.st_mode) ? "is a folder, not an image" : "not a regular file");
    }
    // A file whose size the kernel does not tell (as under /proc) reads as more than nothing:
    // it is no image file, not an empty one.
    char first = 0;
    if (st.st_size == 0 && ::pread(fd, &first, 1, 0) == 1) {
        ::close(fd);
        throw FileError(file, kNotAnImage);
    }
    return ByteSource(file, fd, nullptr, std::uint64_t(st.st_size));
}

ByteSource ByteSource::in_memory(const std::uint8_t* data, std::size_t size) {
    return ByteSource("(memory)", -1, data, size);
}

ByteSource::ByteSource(ByteSource&& other) noexcept
    : name_(std::move(other.name_)),
      fd_(std::exchange(other.fd_, -1)),
      data_(other.data_),
      size_(other.size_) {}

ByteSource::~ByteSource() {
    if (fd_ >= 0) ::close(fd_);
}

std::size_t ByteSource::read_at(std::uint64_t offset, void* out, std::size_t count) const {
    if (offset >= size_) return 0;
    if (count > size_ - offset) count = std::size_t(size_ - offset);
    if (data_) {
        std::memcpy(out, data_ + offset, count);
        return count;
    }
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got =
            ::pread(fd_, static_cast<char*>(out) + done, count - done, off_t(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw FileError(name_, std::string("read error: ") + std::strerror(errno));
        if (got == 0) break;  // the file shrank while we read it
        done += std::size_t(got);
    }
    return done;
}

void ByteSource::read_exactly(std::uint64_t offset, void* out, std::size_t count) const {
    if (read_at(offset, out, count) != count) throw FileError(name_, kTruncated);
}

}  // namespace vgaimg
