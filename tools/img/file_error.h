#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace vgaimg {

// An error that belongs to one file: the message always starts with the file's name.
class FileError : public std::runtime_error {
  public:
    FileError(const std::filesystem::path& file, const std::string& reason)
        : std::runtime_error(file.string() + ": " + reason) {}
};

}  // namespace vgaimg
