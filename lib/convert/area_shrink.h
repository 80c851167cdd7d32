#pragma once

#include <cstdint>
#include <vector>

#include "lib/convert/rgba_image.h"

namespace vgaimg {

// Shrinks an image that arrives a row at a time, top first, to out_width x out_height by
// averaging the area each output pixel covers, in linear light and weighted by alpha. It keeps
// the output and sums for two output rows, so a large image never needs to be held whole.
class AreaShrinker {
  public:
    AreaShrinker(int in_width, int in_height, int out_width, int out_height);
    // The next row: in_width pixels of 8-bit sRGB with straight alpha.
    void add_row(const std::uint8_t* rgba);
    // The shrunk image, once every row has been added.
    RgbaImage result();

  private:
    // Where one input pixel's span falls along an axis: output pixel `first` gets weight
    // `share`, the next one the rest.
    struct Span {
        int first;
        float share;
    };
    static std::vector<Span> spans(int in, int out);
    void finish_row();

    int out_width_, out_height_;
    std::vector<Span> across_, down_;
    // Premultiplied linear R, G, B and alpha of output rows done_ and done_ + 1.
    std::vector<float> sums_;
    float area_;  // input pixels per output pixel
    int row_ = 0, done_ = 0;
    RgbaImage image_;
};

}  // namespace vgaimg
