#include "monitor_window.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace vga {
namespace {

[[noreturn]] void sdl_failure(const char* what) {
    throw std::runtime_error(std::string(what) + ": " + SDL_GetError());
}

// The largest whole multiple of the 320-wide base size within 80% of the
// usable display, at least 1.
void default_size(Aspect aspect, int& width, int& height) {
    const int base_w = 320, base_h = aspect == Aspect::FourThree ? 240 : 200;
    SDL_Rect usable{0, 0, 1024, 768};
    SDL_GetDisplayUsableBounds(0, &usable);
    const int k = std::max(1, std::min(usable.w * 4 / 5 / base_w, usable.h * 4 / 5 / base_h));
    width = base_w * k;
    height = base_h * k;
}

}  // namespace

MonitorWindow::MonitorWindow(const WindowOptions& options) : options_(options) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) sdl_failure("cannot open a window");
    int width = options.width, height = options.height;
    if (width <= 0 || height <= 0) default_size(options.aspect, width, height);
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_.reset(SDL_CreateWindow("vga monitor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   width, height, flags));
    if (!window_) sdl_failure("cannot open a window");
    // An accelerated renderer paced by the display's refresh where there is
    // one; SDL's software renderer everywhere else (no OpenGL needed).
    renderer_.reset(SDL_CreateRenderer(window_.get(), -1,
                                       SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC));
    if (!renderer_) renderer_.reset(SDL_CreateRenderer(window_.get(), -1, SDL_RENDERER_SOFTWARE));
    if (!renderer_) sdl_failure("cannot draw in the window");
}

MonitorWindow::~MonitorWindow() {
    enlarged_.reset();
    picture_.reset();
    renderer_.reset();
    window_.reset();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

std::string MonitorWindow::renderer_name() const {
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer_.get(), &info);
    return info.name ? info.name : "unknown";
}

void MonitorWindow::set_title(const std::string& title) {
    SDL_SetWindowTitle(window_.get(), title.c_str());
}

void MonitorWindow::toggle_fullscreen() {
    const bool full = SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_SetWindowFullscreen(window_.get(), full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    redraw();
}

void MonitorWindow::show(const ScreenPicture& picture) {
    if (!picture_ || picture.width != picture_w_ || picture.height != picture_h_) {
        picture_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_RGB888,
                                         SDL_TEXTUREACCESS_STREAMING, picture.width,
                                         picture.height));
        if (!picture_) sdl_failure("cannot create the screen texture");
        SDL_SetTextureScaleMode(picture_.get(), SDL_ScaleModeNearest);
        picture_w_ = picture.width;
        picture_h_ = picture.height;
        enlarged_.reset();
    }
    SDL_UpdateTexture(picture_.get(), nullptr, picture.xrgb.data(),
                      picture.width * static_cast<int>(sizeof(std::uint32_t)));
    redraw();
}

// The picture enlarged by whole factors, kept while the layout holds; null
// when the renderer cannot draw into textures.
SDL_Texture* MonitorWindow::enlarged(const DisplayLayout& layout) {
    if (!SDL_RenderTargetSupported(renderer_.get())) return nullptr;
    if (!enlarged_ || enlarged_w_ != layout.nearest_w || enlarged_h_ != layout.nearest_h) {
        enlarged_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_RGB888,
                                          SDL_TEXTUREACCESS_TARGET, layout.nearest_w,
                                          layout.nearest_h));
        if (!enlarged_) return nullptr;
        SDL_SetTextureScaleMode(enlarged_.get(), SDL_ScaleModeLinear);
        enlarged_w_ = layout.nearest_w;
        enlarged_h_ = layout.nearest_h;
    }
    SDL_SetRenderTarget(renderer_.get(), enlarged_.get());
    SDL_RenderCopy(renderer_.get(), picture_.get(), nullptr, nullptr);
    SDL_SetRenderTarget(renderer_.get(), nullptr);
    return enlarged_.get();
}

void MonitorWindow::redraw() {
    if (!picture_) return;
    int out_w = 0, out_h = 0;
    SDL_GetRendererOutputSize(renderer_.get(), &out_w, &out_h);
    const DisplayLayout layout = fit(out_w, out_h, picture_w_, picture_h_, options_.aspect);
    SDL_Texture* source = layout.exact() ? picture_.get() : enlarged(layout);
    if (!source) source = picture_.get();
    SDL_SetRenderDrawColor(renderer_.get(), 0, 0, 0, 255);
    SDL_RenderClear(renderer_.get());
    const SDL_Rect target{layout.target.x, layout.target.y, layout.target.w, layout.target.h};
    SDL_RenderCopy(renderer_.get(), source, nullptr, &target);
    if (options_.scanlines) draw_scanlines(layout);
    SDL_RenderPresent(renderer_.get());
}

// Darkens the lower part of every source line, as the gaps between a
// CRT's beam lines; only where lines are at least 3 dots tall.
void MonitorWindow::draw_scanlines(const DisplayLayout& layout) {
    const Rect& t = layout.target;
    if (t.h < 3 * picture_h_) return;
    std::vector<SDL_Rect> gaps(picture_h_);
    for (int line = 0; line < picture_h_; ++line) {
        const int top = t.y + line * t.h / picture_h_;
        const int bottom = t.y + (line + 1) * t.h / picture_h_;
        const int gap = std::max(1, (bottom - top) / 3);
        gaps[line] = SDL_Rect{t.x, bottom - gap, t.w, gap};
    }
    SDL_SetRenderDrawBlendMode(renderer_.get(), SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer_.get(), 0, 0, 0, 110);
    SDL_RenderFillRects(renderer_.get(), gaps.data(), picture_h_);
}

}  // namespace vga
