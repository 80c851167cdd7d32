// Running the built programs on a fresh virtual adapter and looking at what
// they showed: exit status, both streams, every frame, the final state.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "adapter_file.h"
#include "frame.h"
#include "shared_state.h"

namespace vga::test {

// A built executable in build/bin.
std::filesystem::path bin(const std::string& name);

class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

struct ProgramRun {
    int status = -1;
    std::string out;
    std::string err;
    std::vector<Frame> frames;  // empty when a per-frame callback took them
};

// A fresh adapter on the virtual clock, in its own temporary folder.
class TestAdapter {
  public:
    TestAdapter();
    const std::filesystem::path& path() const { return path_; }
    AdapterFile& file() { return file_; }
    SharedState& state() { return file_.state(); }
    const SharedState& state() const { return file_.state(); }

    // Runs argv attached to this adapter; every frame is kept, or handed to
    // `each` instead when given.
    ProgramRun run(const std::vector<std::string>& argv,
                   const std::function<void(const Frame&)>& each = {});

  private:
    TempDir dir_;
    std::filesystem::path path_;
    AdapterFile file_;
};

// A picture file: 128 header bytes, the palette, the pixels, cut or padded
// to `size` bytes (64,896 by default; padding is 0xEE so it shows if read).
std::vector<std::uint8_t> picture_file(const std::vector<std::uint8_t>& palette768,
                                       const std::vector<std::uint8_t>& pixels64000,
                                       std::size_t size = 64896);

}  // namespace vga::test
