// APNG recordings read back by a decoder that is not ours: every frame kept,
// each picture the one a folder recording at the same scale holds, the
// delays adding up to the retrace rate exactly.
#include "frontends/recorder/apng_sink.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "frontends/recorder/apng_writer.h"
#include "frontends/recorder/png_sinks.h"
#include "lib/render/aspect_picture.h"
#include "tests/support/process_output.h"
#include "tests/support/test_frames.h"
#include "tests/support/test_support.h"

namespace vga {
namespace {

namespace fs = std::filesystem;
using testing::run_output;

std::uint32_t be32(const std::string& b, std::size_t at) {
    return std::uint32_t(std::uint8_t(b[at])) << 24 | std::uint32_t(std::uint8_t(b[at + 1])) << 16 |
           std::uint32_t(std::uint8_t(b[at + 2])) << 8 | std::uint8_t(b[at + 3]);
}

struct Chunk {
    std::string type;
    std::string data;
};

// The file's chunks, each with its CRC checked.
std::vector<Chunk> chunks_of(const std::string& file) {
    std::vector<Chunk> chunks;
    EXPECT_EQ(file.substr(0, 8), "\x89PNG\r\n\x1a\n");
    for (std::size_t at = 8; at + 12 <= file.size();) {
        const std::uint32_t length = be32(file, at);
        const std::string typed = file.substr(at + 4, 4 + length);
        EXPECT_EQ(be32(file, at + 8 + length),
                  crc32(0, reinterpret_cast<const Bytef*>(typed.data()), typed.size()))
            << typed.substr(0, 4);
        chunks.push_back({typed.substr(0, 4), typed.substr(4)});
        at += 12 + length;
    }
    return chunks;
}

// What ffmpeg decodes, one MD5 of the RGB pixels a picture.
std::vector<std::string> decoded(const std::string& input) {
    const std::string out = run_output("ffmpeg -v error " + input +
                                       " -fps_mode passthrough -pix_fmt rgb24 -f framemd5 - | "
                                       "grep -v '^#' | sed 's/.*, //'");
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < out.size();) {
        const std::size_t end = out.find('\n', at);
        lines.push_back(out.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// A picture, the same again, one pixel changed, the palette alone changed,
// a text screen, another picture: every kind of step between frames.
std::vector<Frame> show() {
    std::vector<Frame> frames;
    frames.push_back(testing::pattern_frame(0));
    frames.push_back(frames.back());
    frames.push_back(frames.back());
    frames.back().pixels[150 * kWidth + 200] ^= 0x55;
    frames.push_back(frames.back());
    frames.back().dac[3 * 7] ^= 0x3F;
    Frame text = testing::pattern_frame(9);
    text.mode = kModeText;
    for (int i = 0; i < kTextCells; ++i)
        text.text[i] = static_cast<std::uint16_t>(('A' + i % 26) | (i % 128) << 8);
    frames.push_back(text);
    frames.push_back(testing::pattern_frame(5));
    for (std::size_t i = 0; i < frames.size(); ++i) frames[i].number = i + 1;
    return frames;
}

TEST(ApngSink, EveryFrameIsTheFoldersPictureAt70086Hz) {
    if (!testing::have_program("ffmpeg") || !testing::have_program("ffprobe"))
        GTEST_SKIP() << "ffmpeg is not installed";
    const test::TempDir temp;
    const fs::path& dir = temp.path();
    const std::vector<Frame> frames = show();
    for (const int scale : {1, 2}) {
        SCOPED_TRACE("scale " + std::to_string(scale));
        const fs::path apng = dir / ("x" + std::to_string(scale) + ".apng");
        const fs::path folder = dir / ("f" + std::to_string(scale));
        {
            ApngSink sink(apng, scale);
            PngFolderSink pngs(folder, scale);
            for (const Frame& frame : frames) {
                sink.add(frame);
                pngs.add(frame);
            }
            sink.finish();
            pngs.finish();
        }
        const std::vector<std::string> pictures = decoded("-i '" + apng.string() + "'");
        EXPECT_EQ(pictures.size(), frames.size());
        EXPECT_EQ(pictures, decoded("-i '" + folder.string() + "/%06d.png'"));

        const std::string info = run_output(
            "ffprobe -v error -count_frames -show_entries stream=width,height,nb_read_frames "
            "-of default=nw=1 '" +
            apng.string() + "'");
        EXPECT_EQ(info, "width=" + std::to_string(320 * scale) +
                            "\nheight=" + std::to_string(240 * scale) +
                            "\nnb_read_frames=" + std::to_string(frames.size()) + "\n");
        // Whole milliseconds a frame: within half of one of the rate.
        const std::string durations =
            run_output("ffprobe -v error -show_entries packet=duration_time -of csv=p=0 '" +
                       apng.string() + "' | awk '{ s += $1 } END { printf \"%.6f\", s }'");
        EXPECT_NEAR(std::stod(durations), frames.size() / 70.086, 0.0005);

        // The file's own counts: the frame count; every frame 14 or 15 ms, the
        // first k together k/70.086 s to the nearest millisecond; the
        // sequence numbers unbroken.
        const std::vector<Chunk> chunks = chunks_of(test::read_file(apng));
        ASSERT_GE(chunks.size(), 3u);
        EXPECT_EQ(chunks[1].type, "acTL");
        EXPECT_EQ(be32(chunks[1].data, 0), frames.size());
        std::uint32_t sequence = 0, controls = 0, elapsed_ms = 0;
        for (const Chunk& c : chunks) {
            if (c.type == "fcTL") {
                ++controls;
                const std::uint32_t delay = be32(c.data, 20);
                EXPECT_TRUE(delay >> 16 == 14 || delay >> 16 == 15) << (delay >> 16);
                EXPECT_EQ(delay & 0xFFFF, 1000u);
                elapsed_ms += delay >> 16;
                EXPECT_NEAR(elapsed_ms, controls * 1000 / 70.086, 0.5) << "frame " << controls;
            }
            if (c.type == "fcTL" || c.type == "fdAT") {
                EXPECT_EQ(be32(c.data, 0), sequence++);
            }
        }
        EXPECT_EQ(controls, frames.size());
        EXPECT_EQ(chunks.back().type, "IEND");
    }
}

// Made in two steps around a deflate that answers later, as the live page
// makes them with the browser's, the PNG and every frame are the bytes the
// one step makes.
TEST(ApngWriter, TwoStepsAroundTheDeflateMakeTheSameBytes) {
    const auto deflate = [](std::span<const unsigned char> bytes) {
        std::vector<unsigned char> packed(compressBound(bytes.size()));
        uLongf size = packed.size();
        EXPECT_EQ(compress2(packed.data(), &size, bytes.data(), bytes.size(), 6), Z_OK);
        packed.resize(size);
        return packed;
    };
    const ApngWriter writer(+deflate);
    const std::vector<Frame> frames = show();
    ScreenPicture before;
    for (std::uint32_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        const ScreenPicture picture = aspect_picture(frames[i], 2);
        std::vector<unsigned char> control;
        const std::vector<unsigned char> rows =
            ApngWriter::frame_rows(i, picture, i ? &before : nullptr, control);
        EXPECT_EQ(ApngWriter::frame_chunks(i, control, deflate(rows)),
                  writer.frame(i, picture, i ? &before : nullptr));
        EXPECT_EQ(ApngWriter::png_from(picture.width, picture.height,
                                       deflate(ApngWriter::png_rows(picture))),
                  writer.png(picture));
        before = picture;
    }
}

TEST(ApngSink, ATargetWrittenInPlaceIsRefusedAndNoFrameIsAFailure) {
    const test::TempDir temp;
    EXPECT_THROW(ApngSink("/dev/null", 2), std::runtime_error);
    const fs::path target = temp.path() / "none.apng";
    {
        ApngSink sink(target, 2);
        EXPECT_THROW(sink.finish(), std::runtime_error);
    }
    EXPECT_EQ(test::entries(temp.path()), std::vector<std::string>{});
}

}  // namespace
}  // namespace vga
