#include "tools/img/decode_image.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "lib/convert/area_shrink.h"
#include "lib/convert/bmp_reader.h"
#include "lib/convert/decode_error.h"
#include "lib/convert/image_header.h"
#include "lib/convert/picture_file.h"
#include "tools/img/gif_reader.h"
#include "tools/img/vips_support.h"

namespace vgaimg {

namespace {

// The screen's pixels are resampled from at most this many source pixels each way, so a large
// image is shrunk to a few times the screen before the final resampling.
constexpr int kOversample = 4;

// Whether the input ends as a whole file of its format does: PNG with its end chunk, JPEG with
// its end marker. A decoder that fails on a file cut short says so in many ways; this tells
// truncation from damage the same way for both.
bool ends_whole(const ByteSource& source, ImageFormat format) {
    static constexpr std::uint8_t kPngEnd[] = {0,   0,   0,    0,    'I',  'E',
                                               'N', 'D', 0xae, 0x42, 0x60, 0x82};
    std::uint8_t tail[sizeof kPngEnd] = {};
    const std::size_t n = format == ImageFormat::Png ? sizeof kPngEnd : 2;
    if (source.size() < n || source.read_at(source.size() - n, tail, n) != n) return false;
    return format == ImageFormat::Png ? std::memcmp(tail, kPngEnd, n) == 0
                                      : tail[0] == 0xff && tail[1] == 0xd9;
}

// Rows from a decoder of our own, handed to libvips as the pixels of an image it asks for strip
// by strip.
class GeneratedImage {
  public:
    GeneratedImage(std::unique_ptr<RowSource> rows, std::int64_t width)
        : rows_(std::move(rows)), width_(width) {}

    VipsImagePtr image(std::int64_t height) {
        VipsImagePtr image(vips_image_new());
        vips_image_init_fields(image.get(), int(width_), int(height), 4, VIPS_FORMAT_UCHAR,
                               VIPS_CODING_NONE, VIPS_INTERPRETATION_sRGB, 1.0, 1.0);
        if (vips_image_pipelinev(image.get(), VIPS_DEMAND_STYLE_THINSTRIP, nullptr) != 0 ||
            vips_image_generate(image.get(), nullptr, &GeneratedImage::generate, nullptr, this,
                                nullptr) != 0) {
            return nullptr;
        }
        return image;
    }

    // A failure inside a strip, rethrown once libvips has given up.
    void rethrow_failure() {
        std::lock_guard lock(mutex_);
        if (failure_) std::rethrow_exception(failure_);
    }

  private:
    static int generate(VipsRegion* out, void*, void* self, void*, gboolean*) {
        auto* generated = static_cast<GeneratedImage*>(self);
        const VipsRect& r = out->valid;
        try {
            std::vector<std::uint8_t> row(std::size_t(generated->width_) * 4);
            for (int y = r.top; y < r.top + r.height; ++y) {
                generated->rows_->row(y, row.data());
                std::memcpy(VIPS_REGION_ADDR(out, r.left, y), row.data() + std::size_t(r.left) * 4,
                            std::size_t(r.width) * 4);
            }
            return 0;
        } catch (...) {
            std::lock_guard lock(generated->mutex_);
            generated->failure_ = std::current_exception();
            vips_error("vga-img", "row failed");
            return -1;
        }
    }

    std::unique_ptr<RowSource> rows_;
    std::int64_t width_;
    std::mutex mutex_;
    std::exception_ptr failure_;
};

// One input opened by its own decoder, its pixels not yet decoded.
class LoadedImage {
  public:
    LoadedImage(const ByteSource& source, const ImageHeader& header, std::uint64_t max_pixels,
                int jpeg_shrink = 1)
        : source_(source), header_(header) {
        start_vips();
        if (header_.format == ImageFormat::Bmp || header_.format == ImageFormat::Gif) {
            std::unique_ptr<RowSource> rows;
            if (header_.format == ImageFormat::Bmp) {
                rows = std::make_unique<BmpPixels>(source, read_bmp_header(source));
            } else {
                rows = std::make_unique<GifPixels>(source, max_pixels);
            }
            own_.emplace(std::move(rows), header_.width);
            image_ = own_->image(header_.height);
        } else {
            open_with_vips(jpeg_shrink);
        }
        if (!image_) fail();
        // A second look, at the size the decoder itself read.
        check_pixel_limit(source.name(), image_->Xsize, image_->Ysize, max_pixels);
    }

    VipsImage* image() const { return image_.get(); }

    // Follows the image through one more operation; a failure is reported as the input's.
    template <typename Operation>
    void apply(Operation operation) {
        VipsImage* next = nullptr;
        if (operation(image_.get(), &next) != 0) fail();
        image_.reset(next);
    }

    [[noreturn]] void fail() {
        if (own_) own_->rethrow_failure();
        if (!own_ && !ends_whole(source_, header_.format)) {
            vips_error_clear();
            throw FileError(source_.name(), kTruncated);
        }
        throw_vips_error(source_.name());
    }

  private:
    void open_with_vips(int jpeg_shrink) {
        source_vips_.reset(source_.memory()
                               ? vips_source_new_from_memory(source_.memory(), source_.size())
                               : vips_source_new_from_descriptor(source_.descriptor()));
        if (!source_vips_) fail();
        VipsImage* out = nullptr;
        VipsSource* in = source_vips_.get();
        const int ok =
            header_.format == ImageFormat::Png
                ? vips_pngload_source(in, &out, "access", VIPS_ACCESS_SEQUENTIAL, "fail_on",
                                      VIPS_FAIL_ON_ERROR, nullptr)
                : vips_jpegload_source(in, &out, "access", VIPS_ACCESS_SEQUENTIAL, "fail_on",
                                       VIPS_FAIL_ON_ERROR, "shrink", jpeg_shrink, nullptr);
        if (ok == 0) image_.reset(out);
    }

    const ByteSource& source_;
    ImageHeader header_;
    std::optional<GeneratedImage> own_;
    VipsSourcePtr source_vips_;
    VipsImagePtr image_;
};

// Hands the image's rows, top first, to `each_row` as 8-bit sRGB with alpha, decoding them strip
// by strip.
void stream_rows(LoadedImage& loaded, const std::function<void(const std::uint8_t*)>& each_row) {
    loaded.apply([](VipsImage* in, VipsImage** out) {
        return vips_colourspace(in, out, VIPS_INTERPRETATION_sRGB, nullptr);
    });
    if (loaded.image()->Bands == 3) {
        loaded.apply([](VipsImage* in, VipsImage** out) {
            return vips_bandjoin_const1(in, out, 255.0, nullptr);
        });
    }
    loaded.apply([](VipsImage* in, VipsImage** out) { return vips_cast_uchar(in, out, nullptr); });
    VipsImage* image = loaded.image();
    if (image->Bands != 4) {
        vips_error("vga-img", "%d colour channels", image->Bands);
        loaded.fail();
    }
    VipsRegionPtr region(vips_region_new(image));
    constexpr int kStrip = 4;
    for (int top = 0; top < image->Ysize; top += kStrip) {
        VipsRect rect{0, top, image->Xsize, std::min(kStrip, image->Ysize - top)};
        if (vips_region_prepare(region.get(), &rect) != 0) loaded.fail();
        for (int y = top; y < top + rect.height; ++y) {
            each_row(reinterpret_cast<const std::uint8_t*>(VIPS_REGION_ADDR(region.get(), 0, y)));
        }
    }
}

RgbaImage read_rgba(LoadedImage& loaded) {
    RgbaImage rgba(loaded.image()->Xsize, loaded.image()->Ysize);
    const std::size_t row_bytes = std::size_t(rgba.width) * 4;
    std::uint8_t* next = rgba.pixels.data();
    stream_rows(loaded, [&](const std::uint8_t* row) {
        std::memcpy(next, row, row_bytes);
        next += row_bytes;
    });
    return rgba;
}

// libvips holds a few whole rows at each step of its pipeline, so a JPEG is decoded no wider
// than this where scaling down can make it so.
constexpr std::int64_t kWidestJpegRow = 8192;

// The largest JPEG scale-down (1, 2, 4 or 8) that still leaves kOversample source pixels for
// each screen pixel, or more for a JPEG wider than kWidestJpegRow.
int jpeg_shrink_for(const ImageHeader& header, const Placement& p) {
    if (header.format != ImageFormat::Jpeg) return 1;
    const double across = (p.s1 - p.s0) * double(header.width) / (kOversample * p.width);
    const double down = (p.t1 - p.t0) * double(header.height) / (kOversample * p.height);
    int shrink = 1;
    while (shrink < 8 && 2 * shrink <= std::min(across, down)) shrink *= 2;
    while (shrink < 8 && header.width / shrink > kWidestJpegRow) shrink *= 2;
    return shrink;
}

// The part of the image the placement shows, whole pixels, and the fractions of it it shows.
struct Crop {
    int left, top, width, height;
    Placement placement;
};

Crop crop_for(int width, int height, Placement p) {
    const auto span = [](double from, double to, int size) {
        const int first = std::clamp(int(std::floor(from * size)), 0, size - 1);
        const int end = std::clamp(int(std::ceil(to * size)), first + 1, size);
        return std::pair{first, end - first};
    };
    const auto [left, crop_width] = span(p.s0, p.s1, width);
    const auto [top, crop_height] = span(p.t0, p.t1, height);
    p.s0 = float((p.s0 * width - left) / crop_width);
    p.s1 = float((p.s1 * width - left) / crop_width);
    p.t0 = float((p.t0 * height - top) / crop_height);
    p.t1 = float((p.t1 * height - top) / crop_height);
    return {left, top, crop_width, crop_height, p};
}

}  // namespace

RgbaImage decode_to_screen(const ByteSource& source, FitMode mode, std::uint64_t max_pixels) {
    const ImageHeader header = read_image_header(source, max_pixels);
    const Placement wanted = place_on_screen(int(header.width), int(header.height), mode);
    LoadedImage loaded(source, header, max_pixels, jpeg_shrink_for(header, wanted));

    const Crop crop = crop_for(loaded.image()->Xsize, loaded.image()->Ysize, wanted);
    loaded.apply([&](VipsImage* in, VipsImage** out) {
        return vips_extract_area(in, out, crop.left, crop.top, crop.width, crop.height, nullptr);
    });
    const int width = std::min(crop.width, kOversample * wanted.width);
    const int height = std::min(crop.height, kOversample * wanted.height);
    RgbaImage part;
    if (width < crop.width || height < crop.height) {
        AreaShrinker shrinker(crop.width, crop.height, width, height);
        stream_rows(loaded, [&](const std::uint8_t* row) { shrinker.add_row(row); });
        part = shrinker.result();
    } else {
        part = read_rgba(loaded);
    }
    Placement placement = crop.placement;
    placement.x = wanted.x;
    placement.y = wanted.y;
    placement.width = wanted.width;
    placement.height = wanted.height;
    return place_on_screen(part, placement);
}

RgbaImage decode_image(const ByteSource& source, std::uint64_t max_pixels) {
    LoadedImage loaded(source, read_image_header(source, max_pixels), max_pixels);
    return read_rgba(loaded);
}

RgbaImage decode_image(const std::filesystem::path& file, std::uint64_t max_pixels) {
    return decode_image(ByteSource::open_file(file), max_pixels);
}

}  // namespace vgaimg
