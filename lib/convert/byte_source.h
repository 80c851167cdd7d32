#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace vgaimg {

// Read-only random access to an input's bytes: an open regular file, or a block of memory that
// the caller keeps alive. Decoders read through it, so that a file is never read whole into
// memory and a fuzzer can hand over its bytes directly.
class ByteSource {
  public:
    // Opens a regular file for reading; a folder, device or FIFO is refused (a FileError).
    static ByteSource open_file(const std::filesystem::path& file);
    static ByteSource in_memory(const std::uint8_t* data, std::size_t size);

    ByteSource(ByteSource&& other) noexcept;
    ByteSource& operator=(ByteSource&&) = delete;
    ByteSource(const ByteSource&) = delete;
    ~ByteSource();

    std::uint64_t size() const { return size_; }
    // Reads up to `count` bytes at `offset` into `out`; fewer only at the end of the input.
    // A read error is a FileError.
    std::size_t read_at(std::uint64_t offset, void* out, std::size_t count) const;
    // Reads exactly `count` bytes, or calls the input truncated (a FileError).
    void read_exactly(std::uint64_t offset, void* out, std::size_t count) const;

    // The open file's descriptor (-1 for memory), or the memory (nullptr for a file).
    int descriptor() const { return fd_; }
    const std::uint8_t* memory() const { return data_; }
    const std::filesystem::path& name() const { return name_; }

  private:
    ByteSource(std::filesystem::path name, int fd, const std::uint8_t* data, std::uint64_t size)
        : name_(std::move(name)), fd_(fd), data_(data), size_(size) {}

    std::filesystem::path name_;
    int fd_ = -1;
    const std::uint8_t* data_ = nullptr;
    std::uint64_t size_ = 0;
};

}  // namespace vgaimg
