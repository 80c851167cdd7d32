// The files of a folder recording: 000001.png, 000002.png, ... and a small
// list, `.vga-frames`, of how many of them the last recording there wrote.
// Only those are ever replaced or removed; any other file, whatever its
// name, is left alone.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

namespace vga {

// "000001.png" for 1; from 1000000 on, as many digits as the number has.
std::string frame_file_name(std::uint64_t number);
// The number of a name frame_file_name gives, else nullopt.
std::optional<std::uint64_t> frame_file_number(const std::string& name);

class FrameFolder {
  public:
    // Creates the folder when missing and reads what an earlier recording
    // left there.  Throws FileError.
    explicit FrameFolder(std::filesystem::path folder);
    // Unfinished and without a frame, the folders it made are removed.
    ~FrameFolder();
    FrameFolder(const FrameFolder&) = delete;
    FrameFolder& operator=(const FrameFolder&) = delete;

    // Where frame `number` goes (numbers come in order from 1).  Throws
    // FileError when a file that no recording here wrote has that name.
    std::filesystem::path claim(std::uint64_t number);
    // `count` frames were written: the earlier recording's frames past them
    // are removed, and the list says `count`.
    void finish(std::uint64_t count);

  private:
    void write_list(std::uint64_t count) const;

    std::filesystem::path folder_;
    std::filesystem::path made_;  // the outermost folder the constructor made, if any
    bool finished_ = false;
    std::uint64_t listed_ = 0;             // frames the list says a recording wrote
    std::set<std::uint64_t> foreign_;      // frame names in the folder it did not write
    std::set<std::uint64_t> left_behind_;  // frames of the earlier recording here
};

}  // namespace vga
