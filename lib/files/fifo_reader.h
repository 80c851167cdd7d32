// Whether a FIFO target has a reader yet, found without blocking and
// without a stray end of file: the write end opened to find out stays open
// while this lives, so that a reader does not see the end of its input
// before the writer that follows opens its own.
#pragma once

#include <filesystem>

namespace vga {

class FifoReader {
  public:
    explicit FifoReader(const std::filesystem::path& target);
    ~FifoReader();
    FifoReader(const FifoReader&) = delete;
    FifoReader& operator=(const FifoReader&) = delete;

    // The target is a FIFO that nobody reads yet: opening it to write waits.
    bool missing() const { return missing_; }

  private:
    int fd_ = -1;
    bool missing_ = false;
};

}  // namespace vga
