#pragma once

#include <cstddef>
#include <cstdio>
#include <filesystem>

namespace vgaimg {

// Writes a file through a temporary file in the same folder and renames it over the target on
// commit(), so that the target is either the complete new file or untouched. Without commit()
// (an error on the way), the temporary file is removed.
class ReplacingFile {
  public:
    explicit ReplacingFile(std::filesystem::path target);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    std::FILE* stream() { return stream_; }
    void write(const void* data, std::size_t size);
    void commit();

  private:
    void discard();

    std::filesystem::path target_;
    std::filesystem::path temporary_;
    std::FILE* stream_ = nullptr;
};

}  // namespace vgaimg
