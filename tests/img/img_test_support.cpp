/*
 * Builds input files for the image tests, runs command lines for them and reduces images and
 * pictures to lists of Rgb that can be compared. make_image fills an RgbaImage from a function of
 * x and y, and write_image hands it to the encoder for the chosen format. run_tool quotes its
 * words into one line for run_shell. shown_pixels and rgb_pixels bring a palette picture and an
 * RGBA image to the same form, which is what psnr takes.
 */
#include "tests/img/img_test_support.h"

#include <gif_lib.h>
#include <png.h>
#include <stb_image_write.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

namespace vgaimg::test {

namespace {

// Numbers the distinct colours in order of first appearance and drops alpha. Pixels red, blue, red
// become indices 0, 1, 0 with two palette entries before padding.
void write_gif(const std::filesystem::path& file, const RgbaImage& image) {
    std::map<std::uint32_t, int> index_of;
    std::vector<GifByteType> indices;
    std::vector<GifColorType> colours;
    for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
        const std::uint8_t* p = &image.pixels[i];
        const std::uint32_t key = p[0] << 16 | p[1] << 8 | p[2];
        // try_emplace stores the new index only for an unseen key, so it matches the slot that
        // push_back fills next.
        auto [it, added] = index_of.try_emplace(key, int(colours.size()));
        if (added) colours.push_back({p[0], p[1], p[2]});
        indices.push_back(GifByteType(it->second));
    }
    // Past 256 colours the indices above have already wrapped in their byte type, so they must be
    // discarded here, before a file is created.
    if (colours.size() > 256) throw std::invalid_argument("GIF fixture with > 256 colours");
    // giflib makes colour maps only with a power-of-two count, and the call below reads 256
    // entries; the padding is black and no pixel refers to it.
    colours.resize(256);
    int error = 0;
    GifFileType* gif = EGifOpenFileName(file.c_str(), false, &error);
    if (!gif) throw std::runtime_error("cannot create " + file.string());
    ColorMapObject* map = GifMakeMapObject(256, colours.data());
    // The first failing call stops the rest through ok, yet the map is still freed and the file
    // closed before anything is thrown.
    bool ok = EGifPutScreenDesc(gif, image.width, image.height, 8, 0, map) == GIF_OK &&
              EGifPutImageDesc(gif, 0, 0, image.width, image.height, false, nullptr) == GIF_OK;
    for (int y = 0; ok && y < image.height; ++y) {
        ok = EGifPutLine(gif, indices.data() + std::size_t(y) * image.width, image.width) == GIF_OK;
    }
    GifFreeMapObject(map);
    // The close stands first in the condition so that it runs even when ok is already false.
    if (EGifCloseFile(gif, &error) != GIF_OK || !ok) throw std::runtime_error("GIF write failed");
}

}  // namespace

std::string quoted(const std::string& word) { return "'" + word + "'"; }

RunResult run_shell(const std::string& line) {
    const vga::test::Finished run = vga::test::run_shell(line);
    RunResult result;
    result.status = run.status;
    result.out = run.out;
    result.err = run.err;
    return result;
}

RunResult run_tool(const std::vector<std::string>& args) {
    std::string line = quoted(VGA_IMG_EXE);
    for (const std::string& a : args) line += " " + quoted(a);
    return run_shell(line);
}

std::vector<std::string> entries(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        names.push_back(e.path().filename().string());
    }
    // directory_iterator gives no particular order, so sorting is what lets tests compare against
    // a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

RgbaImage make_image(int width, int height, const std::function<Rgb(int x, int y)>& colour) {
    RgbaImage image(width, height);
    std::uint8_t* p = image.pixels.data();
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Rgb c = colour(x, y);
            *p++ = c.r;
            *p++ = c.g;
            *p++ = c.b;
            *p++ = 255;
        }
    }
    return image;
}

void write_image(const std::filesystem::path& file, const RgbaImage& image, Format format) {
    const char* name = file.c_str();
    const void* data = image.pixels.data();
    // The stb writers return 0 on failure; write_gif throws instead, so ok keeps its 1 in that
    // case.
    int ok = 1;
    switch (format) {
        case Format::Png:
            // The last argument is the row stride in bytes: four per pixel, with no padding
            // between rows.
            ok = stbi_write_png(name, image.width, image.height, 4, data, image.width * 4);
            break;
        case Format::Jpeg:
            ok = stbi_write_jpg(name, image.width, image.height, 4, data, 95);
            break;
        case Format::Bmp:
            ok = stbi_write_bmp(name, image.width, image.height, 4, data);
            break;
        case Format::Gif:
            write_gif(file, image);
            break;
    }
    if (!ok) throw std::runtime_error("cannot write " + file.string());
}

void write_blank_png(const std::filesystem::path& file, int width, int height) {
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (!out) throw std::runtime_error("cannot create " + file.string());
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // One bit per pixel, rounded up to whole bytes: a width of 9 gives 16 / 8 = 2 bytes.
    std::vector<png_byte> row(std::size_t(width + 7) / 8, 0);
    // libpng reports an error by jumping back here. The row buffer is built before this point, so
    // the jump does not skip its destructor.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(out);
        throw std::runtime_error("cannot write " + file.string());
    }
    png_init_io(png, out);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 1, PNG_COLOR_TYPE_GRAY,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) png_write_row(png, row.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(out);
}

void write_text(const std::filesystem::path& file, const std::string& text) {
    vga::test::write_file(file, std::vector<std::uint8_t>(text.begin(), text.end()));
}

std::vector<Rgb> shown_pixels(const Picture& picture) {
    std::vector<Rgb> shown;
    // The palette entry goes through shown_colour, so the result holds displayed colours rather
    // than the stored bytes.
    for (std::uint8_t index : picture.pixels) shown.push_back(shown_colour(picture.palette[index]));
    return shown;
}

std::vector<Rgb> rgb_pixels(const RgbaImage& image) {
    std::vector<Rgb> rgb;
    for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
        rgb.push_back({image.pixels[i], image.pixels[i + 1], image.pixels[i + 2]});
    }
    return rgb;
}

double psnr(const std::vector<Rgb>& a, const std::vector<Rgb>& b) {
    if (a.size() != b.size()) throw std::invalid_argument("psnr: sizes differ");
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const double dr = a[i].r - b[i].r, dg = a[i].g - b[i].g, db = a[i].b - b[i].b;
        sum += dr * dr + dg * dg + db * db;
    }
    // Three components per pixel. If every component is off by 1, the mean is 1 and the result is
    // 10 * log10(65025), about 48.1 dB. Identical images divide by zero and give infinity, which
    // passes any lower bound.
    const double mse = sum / (3.0 * double(a.size()));
    return 10.0 * std::log10(255.0 * 255.0 / mse);
}

}  // namespace vgaimg::test
