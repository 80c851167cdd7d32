// The recording as a stream of display changes, the format a web page
// replays.  Little-endian throughout:
//
//   header   "VGAW", version (1 byte), then the text font: 256 glyphs of
//            16 rows, each row 2 bytes with bit 8 the leftmost of 9 dots
//   frame    records, then 0x00; a frame with no record shows what the one
//            before showed
//   0x01 m           video mode
//   0x02 m           pel mask
//   0x03 i n-1 rgb.. palette entries i .. i+n-1, 3 six-bit components each
//   0x04 at:2 n:2 .. n bytes of graphics memory from byte `at`, each the
//                    difference (mod 256) from the byte it replaces
//   0x05 at:2 n:2 .. n text cells (character, attribute) from cell `at`
//   0x06 s:2 ..      all 64,000 bytes of graphics memory, each the difference
//                    (mod 256) from the byte `s` further on before this
//                    frame (0 past the end); for pictures that move up
//
// The first frame carries everything (graphics memory as differences from
// zeros); every later one only what changed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "adapter/frame.h"

namespace vga::web {

inline constexpr std::uint8_t kStreamVersion = 1;

class ChangeEncoder {
  public:
    // Appends the header.
    static void header(std::vector<std::uint8_t>& out);
    // Appends the records that turn the previous frame into `frame`.
    void add(const Frame& frame, std::vector<std::uint8_t>& out);
    // Appends a frame that shows what the one before showed: no records.
    static void repeat(std::vector<std::uint8_t>& out);

  private:
    std::optional<Frame> previous_;
};

// Plays a stream back frame by frame, as the player does.
class ChangeDecoder {
  public:
    // Checks the header; throws std::runtime_error when `stream` is not one
    // of this version.  The bytes must outlive the decoder.
    explicit ChangeDecoder(std::span<const std::uint8_t> stream);
    // The next frame (numbered from 1), or null at the end of the stream;
    // *changed says whether it had records.  The frame is the decoder's,
    // updated by each call.  Throws std::runtime_error for a record cut
    // short or of an unknown kind.
    const Frame* next(bool* changed);

  private:
    std::span<const std::uint8_t> take(std::size_t n);
    unsigned take16();

    std::span<const std::uint8_t> rest_;
    Frame frame_;
};

}  // namespace vga::web
