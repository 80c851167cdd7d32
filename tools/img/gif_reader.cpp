#include "tools/img/gif_reader.h"

#include <gif_lib.h>

#include <algorithm>
#include <memory>
#include <string>

#include "lib/convert/decode_error.h"
#include "lib/convert/image_header.h"

namespace vgaimg {

namespace {

struct Reader {
    const ByteSource& source;
    std::uint64_t next = 0;
    // Set by a short read and not cleared again, since giflib can report one as a plain read
    // failure rather than as an early end.
    bool ran_out = false;
};

int read_bytes(GifFileType* gif, GifByteType* out, int count) {
    auto* reader = static_cast<Reader*>(gif->UserData);
    const std::size_t got = reader->source.read_at(reader->next, out, std::size_t(count));
    reader->next += got;
    if (got < std::size_t(count)) reader->ran_out = true;
    return int(got);
}

struct CloseGif {
    void operator()(GifFileType* gif) const { DGifCloseFile(gif, nullptr); }
};

[[noreturn]] void refuse(const Reader& reader, int error) {
    if (reader.ran_out || error == D_GIF_ERR_EOF_TOO_SOON) {
        throw FileError(reader.source.name(), kTruncated);
    }
    // GifErrorString gives null for a code it does not know, hence the fallback to the number.
    const char* text = GifErrorString(error);
    throw corrupt_image(reader.source.name(), text ? text : "GIF error " + std::to_string(error));
}

}  // namespace

GifPixels::GifPixels(const ByteSource& source, std::uint64_t max_pixels) {
    Reader reader{source};
    int error = 0;
    // Declared after the Reader it reads from, and closed on every way out, also when a check
    // throws.
    std::unique_ptr<GifFileType, CloseGif> gif(DGifOpen(&reader, read_bytes, &error));
    if (!gif) refuse(reader, error);
    const auto check = [&](int result) {
        if (result != GIF_OK) refuse(reader, gif->Error);
    };
    width_ = gif->SWidth;
    height_ = gif->SHeight;
    int transparent = -1;
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        check(DGifGetRecordType(gif.get(), &type));
        if (type == TERMINATE_RECORD_TYPE)
            throw corrupt_image(source.name(), "GIF without an image");
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            check(DGifGetExtension(gif.get(), &code, &block));
            // This extension comes before the image it applies to, so its transparent index is
            // held until the descriptor arrives. block[0] is the length of the data that starts at
            // block + 1.
            if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) {
                GraphicsControlBlock control{};
                DGifExtensionToGCB(block[0], block + 1, &control);
                transparent = control.TransparentColor;
            }
            while (block) check(DGifGetExtensionNext(gif.get(), &block));
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE) continue;

        check(DGifGetImageDesc(gif.get()));
        const GifImageDesc& frame = gif->Image;
        // The frame has a size of its own, apart from the logical screen's in the header, so it is
        // checked before memory is allocated for it.
        check_pixel_limit(source.name(), frame.Width, frame.Height, max_pixels);
        const ColorMapObject* colours = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
        if (!colours) throw corrupt_image(source.name(), "GIF without a colour table");
        // All 256 entries are set, so any index byte finds one. Those past the end of the colour
        // table stay black.
        for (int i = 0; i < 256; ++i) {
            std::uint8_t* entry = &palette_[std::size_t(i) * 4];
            if (i < colours->ColorCount) {
                entry[0] = colours->Colors[i].Red;
                entry[1] = colours->Colors[i].Green;
                entry[2] = colours->Colors[i].Blue;
            }
            entry[3] = i == transparent ? 0 : 255;
        }
        left_ = frame.Left;
        top_ = frame.Top;
        frame_width_ = frame.Width;
        frame_height_ = frame.Height;
        indices_.assign(std::size_t(frame_width_) * std::size_t(frame_height_), 0);
        // Interlaced rows arrive in four passes. For a height of 10 these are rows 0 and 8, then
        // 4, then 2 and 6, then 1, 3, 5, 7 and 9.
        static constexpr int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
        const int passes = frame.Interlace ? 4 : 1;
        for (int pass = 0; pass < passes; ++pass) {
            const int start = frame.Interlace ? kStart[pass] : 0;
            const int step = frame.Interlace ? kStep[pass] : 1;
            for (int y = start; y < frame.Height; y += step) {
                // With no width indices_ is empty and has no element to point at.
                if (frame.Width == 0) break;
                check(DGifGetLine(gif.get(), &indices_[std::size_t(y) * std::size_t(frame.Width)],
                                  frame.Width));
            }
        }
        return;
    }
}

void GifPixels::row(std::int64_t y, std::uint8_t* rgba) const {
    std::fill_n(rgba, width_ * 4, 0);
    const std::int64_t frame_row = y - top_;
    if (frame_row < 0 || frame_row >= frame_height_) return;
    const std::uint8_t* index = indices_.data() + std::size_t(frame_row * frame_width_);
    // A frame 10 wide at left 5 on a screen 12 wide fills x from 5 to 11 with its indices 0 to 6,
    // and its last 3 are cut off.
    const std::int64_t from = std::max<std::int64_t>(left_, 0);
    const std::int64_t to = std::min(left_ + frame_width_, width_);
    for (std::int64_t x = from; x < to; ++x) {
        std::copy_n(&palette_[std::size_t(index[x - left_]) * 4], 4, rgba + 4 * x);
    }
}

}  // namespace vgaimg
