#include "lib/convert/quantize.h"

#include <libimagequant.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace vgaimg {

namespace {

// The C destroy function is a template argument, so the unique_ptr needs no stored function
// pointer.
template <auto Destroy>
struct Deleter {
    template <typename T>
    void operator()(T* p) const {
        Destroy(p);
    }
};

void check(liq_error status, const char* step) {
    if (status != LIQ_OK) {
        throw std::runtime_error(std::string("colour quantisation failed in ") + step +
                                 " (libimagequant error " + std::to_string(int(status)) + ")");
    }
}

// The 6-bit DAC drops the two low bits of each component.
constexpr int kDroppedBits = 2;

}  // namespace

Picture quantize(const RgbaImage& screen, float dither_level) {
    if (screen.width != kScreenWidth || screen.height != kScreenHeight) {
        throw std::invalid_argument("quantize: the image must be 320x200");
    }
    std::unique_ptr<liq_attr, Deleter<liq_attr_destroy>> attr(liq_attr_create());
    if (!attr) throw std::bad_alloc();
    check(liq_set_max_colors(attr.get(), int(kPaletteEntries)), "liq_set_max_colors");
    // Speed 1 is the library's slowest and most careful setting.
    check(liq_set_speed(attr.get(), 1), "liq_set_speed");
    check(liq_set_min_posterization(attr.get(), kDroppedBits), "liq_set_min_posterization");

    std::unique_ptr<liq_image, Deleter<liq_image_destroy>> image(
        liq_image_create_rgba(attr.get(), screen.pixels.data(), screen.width, screen.height, 0));
    if (!image) throw std::bad_alloc();
    check(liq_image_add_fixed_color(image.get(), liq_color{0, 0, 0, 255}),
          "liq_image_add_fixed_color");

    liq_result* raw_result = nullptr;
    check(liq_image_quantize(image.get(), attr.get(), &raw_result), "liq_image_quantize");
    std::unique_ptr<liq_result, Deleter<liq_result_destroy>> result(raw_result);
    check(liq_set_dithering_level(result.get(), dither_level), "liq_set_dithering_level");

    Picture picture;
    check(liq_write_remapped_image(result.get(), image.get(), picture.pixels.data(),
                                   picture.pixels.size()),
          "liq_write_remapped_image");
    // Fetched after remapping, which may still adjust the palette.
    const liq_palette* palette = liq_get_palette(result.get());
    // Fewer than 256 colours may come back; the remaining entries keep their default black.
    for (unsigned i = 0; i < palette->count && i < kPaletteEntries; ++i) {
        const liq_color& c = palette->entries[i];
        // A component of 200 becomes 200 >> 2 = 50, stored as 200 | 3 = 203.
        picture.palette[i] = {dac_byte(c.r >> kDroppedBits), dac_byte(c.g >> kDroppedBits),
                              dac_byte(c.b >> kDroppedBits)};
    }
    return picture;
}

}  // namespace vgaimg
