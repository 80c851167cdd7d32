// The page's stream, compressed in blocks on several threads, must inflate
// back to exactly the bytes added, however they were cut, and the blocks'
// seams must keep what came before them as their dictionary.
#include "frontends/web/deflate_buffer.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace vga::web {
namespace {

std::vector<std::uint8_t> inflated(const std::string& stream, std::size_t expected) {
    std::vector<std::uint8_t> out(expected + 1);
    uLongf size = out.size();
    EXPECT_EQ(
        uncompress(out.data(), &size, reinterpret_cast<const Bytef*>(stream.data()), stream.size()),
        Z_OK);
    out.resize(size);
    return out;
}

// `period` random bytes, repeated to `size`: only a compressor that sees
// the bytes before a block finds the repeats at its start.
std::vector<std::uint8_t> repeating(std::size_t size, std::size_t period) {
    std::mt19937 random(7);
    std::vector<std::uint8_t> pattern(period);
    for (auto& byte : pattern) byte = static_cast<std::uint8_t>(random());
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = pattern[i % period];
    return bytes;
}

TEST(DeflateBuffer, InflatesToTheBytesAddedHoweverTheyWereCut) {
    constexpr std::size_t kBlock = 128 * 1024;
    struct Case {
        std::size_t size;
        std::size_t piece;  // bytes a call to add()
    };
    for (const Case c : {Case{0, 1}, Case{1, 1}, Case{kBlock, kBlock}, Case{kBlock + 1, 1000},
                         Case{5 * kBlock + 17, 64'000}, Case{3 * kBlock, 3 * kBlock}}) {
        SCOPED_TRACE(std::to_string(c.size) + " bytes in pieces of " + std::to_string(c.piece));
        const std::vector<std::uint8_t> bytes = repeating(c.size, 20'000);
        DeflateBuffer buffer;
        for (std::size_t at = 0; at < bytes.size(); at += c.piece)
            buffer.add({bytes.begin() + at, bytes.begin() + std::min(bytes.size(), at + c.piece)});
        const std::string stream = buffer.finish();
        EXPECT_EQ(inflated(stream, bytes.size()), bytes);
    }
}

TEST(DeflateBuffer, EachBlockReachesBackIntoTheOneBefore) {
    // Eight blocks of a 20,000-byte pattern: about one pattern's worth when
    // every block finds the repeats in its dictionary, eight when none does.
    const std::vector<std::uint8_t> bytes = repeating(1 << 20, 20'000);
    DeflateBuffer buffer;
    buffer.add(bytes);
    const std::string stream = buffer.finish();
    EXPECT_EQ(inflated(stream, bytes.size()), bytes);
    EXPECT_LT(stream.size(), 30'000u);
}

}  // namespace
}  // namespace vga::web
