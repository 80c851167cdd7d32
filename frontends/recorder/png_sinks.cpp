#include "frontends/recorder/png_sinks.h"

#include <stdexcept>

#include "lib/files/output_file.h"
#include "lib/png/png_file.h"
#include "lib/render/aspect_capture.h"
#include "lib/render/indexed_screen.h"

namespace vga {
namespace {

// Whether two frames show the same palette indices (whatever their palettes):
// the same memory, or the same screen (a text screen whatever the graphics
// memory behind it holds).
bool same_indices(const Frame& a, const Frame& b) {
    return (a.mode == b.mode && a.pel_mask == b.pel_mask && a.pixels == b.pixels &&
            a.text == b.text) ||
           a == b;
}

}  // namespace

// Names are claimed here, in order; the frames are scaled, compressed and
// written on the pool's threads.
void PngFolderSink::add(const Frame& frame) {
    std::filesystem::path path = folder_.claim(++count_);
    if (scale_ != 0) {
        written_.push(
            [path = std::move(path), frame, scale = scale_] {
                write_capture(path, frame, scale, kFolderPngLevel, OutputFile::Sync::Never);
            },
            [] {});
        return;
    }
    auto shared = std::make_shared<const Frame>(frame);
    if (previous_ && same_indices(*previous_, frame)) {
        // The earlier frame's job started first (the pool takes jobs in
        // order), so waiting for its bytes here always ends.
        auto recoloured = std::make_shared<std::promise<std::vector<unsigned char>>>();
        shown_png_ = recoloured->get_future().share();
        written_.push(
            [path = std::move(path), frame = shared, earlier = previous_png_, recoloured] {
                const std::vector<unsigned char> png = share_result(*recoloured, [&] {
                    std::vector<unsigned char> bytes = earlier.get();
                    replace_palette(bytes, render(*frame).rgb);
                    return bytes;
                });
                write_png_bytes(path, png, OutputFile::Sync::Never);
            },
            [] {});
    } else {
        auto compressed = std::make_shared<std::promise<std::vector<unsigned char>>>();
        previous_png_ = compressed->get_future().share();
        shown_png_ = previous_png_;
        written_.push(
            [path = std::move(path), frame = shared, compressed] {
                const std::vector<unsigned char> png = share_result(*compressed, [&] {
                    return indexed_png_bytes(path, render(*frame), kFolderPngLevel);
                });
                write_png_bytes(path, png, OutputFile::Sync::Never);
            },
            [] {});
    }
    previous_ = std::move(shared);
}

void PngFolderSink::repeat(const Frame& frame) {
    if (scale_ != 0 || !previous_) return add(frame);
    std::filesystem::path path = folder_.claim(++count_);
    written_.push(
        [path = std::move(path), earlier = shown_png_] {
            write_png_bytes(path, earlier.get(), OutputFile::Sync::Never);
        },
        [] {});
}

PngFolderSink::~PngFolderSink() { pool_.abandon(); }

void PngFolderSink::finish() {
    written_.drain([] {});
    folder_.finish(count_);
}

LastPngSink::LastPngSink(std::filesystem::path file, int scale)
    : file_(std::move(file)), scale_(scale) {
    // A trial temporary file, removed again; a FIFO or device is left
    // unopened, as opening it would show its reader an end.
    if (!written_in_place(file_)) OutputFile trial(file_);
}

void LastPngSink::add(const Frame& frame) {
    last_ = frame;
    any_ = true;
}

void LastPngSink::finish() {
    if (!any_) throw std::runtime_error("no frame to write to " + file_.string());
    write_capture(file_, last_, scale_);
}

}  // namespace vga
