// Private temporary folders, removed with what is in them: a fresh adapter
// in one for vga run, a build's parts in one for vga cc.
#pragma once

#include <filesystem>

namespace vga {

class TempFolder {
  public:
    // A new folder PREFIX-XXXXXX in the temporary directory ($TMPDIR, else
    // /tmp); throws std::runtime_error naming it when it cannot be made.
    explicit TempFolder(const char* prefix);
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// A fresh adapter in a private temporary folder, removed with the object.
class TempAdapterPath {
  public:
    TempAdapterPath() : folder_("vga-run"), path_(folder_.path() / "adapter") {}
    const std::filesystem::path& path() const { return path_; }
    const std::filesystem::path& folder() const { return folder_.path(); }

  private:
    TempFolder folder_;
    std::filesystem::path path_;
};

}  // namespace vga
