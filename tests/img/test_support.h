#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "picture_file.h"
#include "rgba_image.h"

namespace vgaimg::test {

struct RunResult {
    int status = -1;
    std::string out, err;
};

// Runs build/bin/vga-img with the given arguments and collects its streams.
RunResult runTool(const std::vector<std::string>& args);

// A fresh folder under the system's temporary folder, removed with its contents at the end.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    std::vector<std::string> entries() const;

  private:
    std::filesystem::path path_;
};

RgbaImage makeImage(int width, int height, const std::function<Rgb(int x, int y)>& colour);

enum class Format { Png, Jpeg, Gif, Bmp };
// GIF keeps at most 256 colours: give it images with few colours.
void writeImage(const std::filesystem::path& file, const RgbaImage& image, Format format);

// A valid PNG header for a width x height image whose pixel data is all zero (1-bit grey),
// written row by row so that even a huge image costs little memory.
void writeBlankPng(const std::filesystem::path& file, int width, int height);

void writeBytes(const std::filesystem::path& file, const std::string& bytes);
std::string readBytes(const std::filesystem::path& file);

// The screen's colours of a picture, one Rgb a pixel.
std::vector<Rgb> shownPixels(const Picture& picture);

// Peak signal-to-noise ratio in dB over the R, G, B components of two same-sized images.
double psnr(const std::vector<Rgb>& a, const std::vector<Rgb>& b);
std::vector<Rgb> rgbPixels(const RgbaImage& image);

}  // namespace vgaimg::test
