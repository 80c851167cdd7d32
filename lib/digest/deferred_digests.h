// Digest lines hashed when they are read instead of as frames come: a
// frame leaves its palette and, when its screen changed, its screen, so that
// a run on the page's virtual clock does not wait for SHA-256 of frames
// nobody has asked about yet.  The lines are FrameDigests' own.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "adapter/frame.h"
#include "lib/digest/frame_digest.h"

namespace vga {

class DeferredDigests {
  public:
    // At most `most_screens` screens (68 KiB each) and `most_frames` frames
    // (under 1 KiB each) wait; one more and all are hashed first.
    explicit DeferredDigests(std::size_t most_screens = 128, std::size_t most_frames = 4096);

    void add(const Frame& frame);
    // The lines of every frame added, in order, each ending in a newline.
    const std::string& lines();
    // The line `frame` would have after them, leaving them as they are.
    std::string line_after(const Frame& frame);

  private:
    struct Screen {
        std::array<std::uint8_t, kPixelBytes> pixels;
        std::array<std::uint16_t, kTextCells> text;
    };
    struct Waiting {
        std::uint64_t number;
        std::uint8_t mode;
        std::uint8_t pel_mask;
        std::array<std::uint8_t, kDacBytes> dac;
        std::size_t screen;  // in screens_
    };
    void hash_waiting();

    std::size_t most_screens_;
    std::size_t most_frames_;
    std::vector<Screen> screens_;
    std::vector<Waiting> waiting_;
    FrameDigests digests_;
    Frame scratch_;
    std::string lines_;
};

}  // namespace vga
