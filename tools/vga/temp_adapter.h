// A fresh adapter in a private temporary folder, removed with the object.
#pragma once

#include <filesystem>

namespace vga {

class TempAdapterPath {
  public:
    TempAdapterPath();
    ~TempAdapterPath();
    TempAdapterPath(const TempAdapterPath&) = delete;
    TempAdapterPath& operator=(const TempAdapterPath&) = delete;
    const std::filesystem::path& path() const { return path_; }
    const std::filesystem::path& folder() const { return folder_; }

  private:
    std::filesystem::path folder_;
    std::filesystem::path path_;
};

}  // namespace vga
