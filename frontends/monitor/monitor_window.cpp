#include "frontends/monitor/monitor_window.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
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

// An OpenGL that draws on the CPU (as under Xvfb) costs far more than
// SDL's own software renderer.  Asks the renderer's current GL context.
bool gl_on_cpu(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0 || std::strncmp(info.name, "opengl", 6) != 0)
        return false;
    using GetString = const unsigned char* (*)(unsigned);
    const auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    constexpr unsigned kGlRenderer = 0x1F01;
    const char* name =
        get_string ? reinterpret_cast<const char*>(get_string(kGlRenderer)) : nullptr;
    return name && (std::strstr(name, "llvmpipe") || std::strstr(name, "softpipe") ||
                    std::strstr(name, "Software Rasterizer"));
}

// Dots the scaler's XRGB can be written into as they are.
bool xrgb_dots(const SDL_Surface& surface) {
    return surface.format->format == SDL_PIXELFORMAT_RGB888 ||
           surface.format->format == SDL_PIXELFORMAT_ARGB8888;
}

bool set(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// SDL falls back to drivers that draw nowhere; a monitor there would run
// unseen.  SDL_VIDEODRIVER, when set, decides alone.
void open_video() {
    const bool chosen = set("SDL_VIDEODRIVER");
    if (!chosen && !set("DISPLAY") && !set("WAYLAND_DISPLAY"))
        throw std::runtime_error(
            "cannot open a window: no display (DISPLAY and WAYLAND_DISPLAY "
            "are not set)");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) sdl_failure("cannot open a window");
    const std::string driver = SDL_GetCurrentVideoDriver();
    if (!chosen && (driver == "offscreen" || driver == "dummy")) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        throw std::runtime_error("cannot open a window: no display could be reached");
    }
}

}  // namespace

MonitorWindow::MonitorWindow(const WindowOptions& options) : options_(options) {
    open_video();
    int width = options.width, height = options.height;
    if (width <= 0 || height <= 0) default_size(options.aspect, width, height);
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_.reset(SDL_CreateWindow("vga monitor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   width, height, flags));
    if (!window_) sdl_failure("cannot open a window");
    create_renderer();
}

// A GPU renderer paced by the display's refresh where there is one.
// Everywhere else the monitor draws straight into the window's own
// surface, as SDL's software renderer would but without its copies; that
// renderer only where the surface's dots are not 32-bit XRGB.
// SDL_RENDER_DRIVER, when set, decides alone ("software": the surface).
void MonitorWindow::create_renderer() {
    const char* chosen = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    const bool explicit_choice = chosen && *chosen;
    if (!explicit_choice || SDL_strcasecmp(chosen, "software") != 0) {
        renderer_.reset(SDL_CreateRenderer(window_.get(), -1,
                                           SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC));
        if (renderer_ && !explicit_choice && gl_on_cpu(renderer_.get())) renderer_.reset();
    }
    if (!renderer_) {
        // Else SDL would show the window's surface through OpenGL.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        const SDL_Surface* surface = SDL_GetWindowSurface(window_.get());
        if (surface && xrgb_dots(*surface)) {
            direct_ = true;
            return;
        }
        renderer_.reset(SDL_CreateRenderer(window_.get(), -1, SDL_RENDERER_SOFTWARE));
    }
    if (!renderer_) sdl_failure("cannot draw in the window");
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer_.get(), &info);
    gpu_ = !(info.flags & SDL_RENDERER_SOFTWARE) && SDL_RenderTargetSupported(renderer_.get());
}

MonitorWindow::~MonitorWindow() {
    scaled_.reset();
    enlarged_.reset();
    picture_.reset();
    renderer_.reset();
    window_.reset();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

std::string MonitorWindow::renderer_name() const {
    if (direct_) return "window surface";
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

// Graphics frames drawn on the surface stay pixel values until the scaler
// looks them up, and only their rows that changed are drawn again;
// everything else becomes XRGB first.
void MonitorWindow::show(const Frame& frame) {
    if (!direct_ || frame.mode != kModeGraphics) {
        indexed_.reset();
        show_picture(screen_picture(frame));
        return;
    }
    if (!indexed_) indexed_.emplace();
    indexed_->update(frame);
    show_picture(ScreenPicture{kWidth, kHeight, {}});
}

void MonitorWindow::show_picture(ScreenPicture picture) {
    const bool resized = picture.width != shown_.width || picture.height != shown_.height;
    shown_ = std::move(picture);
    if (resized) {
        picture_.reset();
        enlarged_.reset();
        scaler_.reset();
    }
    if (gpu_) {
        if (!picture_) {
            picture_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_RGB888,
                                             SDL_TEXTUREACCESS_STREAMING, shown_.width,
                                             shown_.height));
            if (!picture_) sdl_failure("cannot create the screen texture");
            SDL_SetTextureScaleMode(picture_.get(), SDL_ScaleModeNearest);
        }
        SDL_UpdateTexture(picture_.get(), nullptr, shown_.xrgb.data(),
                          shown_.width * static_cast<int>(sizeof(std::uint32_t)));
    }
    if (direct_) {
        draw_on_surface(false);
    } else {
        redraw();
    }
}

// Nearest neighbour into a texture of the whole-factor size, which the
// final copy smooths (linear) to the target; one step when that is exact.
SDL_Texture* MonitorWindow::gpu_scaled(const DisplayLayout& layout) {
    if (layout.exact()) return picture_.get();
    if (!enlarged_ || enlarged_w_ != layout.nearest_w || enlarged_h_ != layout.nearest_h) {
        enlarged_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_RGB888,
                                          SDL_TEXTUREACCESS_TARGET, layout.nearest_w,
                                          layout.nearest_h));
        if (!enlarged_) return picture_.get();
        SDL_SetTextureScaleMode(enlarged_.get(), SDL_ScaleModeLinear);
        enlarged_w_ = layout.nearest_w;
        enlarged_h_ = layout.nearest_h;
    }
    SDL_SetRenderTarget(renderer_.get(), enlarged_.get());
    SDL_RenderCopy(renderer_.get(), picture_.get(), nullptr, nullptr);
    SDL_SetRenderTarget(renderer_.get(), nullptr);
    return enlarged_.get();
}

// A scaler for the target's size and look, kept while they stay.
SharpScaler& MonitorWindow::scaler_for(const DisplayLayout& layout, bool scanlines) {
    if (!scaler_ || !(scaler_->layout().target == layout.target) ||
        scaler_->scanlines() != scanlines) {
        scaler_.emplace(layout, shown_.width, shown_.height, scanlines);
        scaled_.reset();
    }
    return *scaler_;
}

// The picture scaled to the target's size on the CPU, copied 1:1 after.
SDL_Texture* MonitorWindow::cpu_scaled(const DisplayLayout& layout) {
    SharpScaler& scaler = scaler_for(layout, false);
    if (!scaled_) {
        scaled_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_RGB888,
                                        SDL_TEXTUREACCESS_STREAMING, layout.target.w,
                                        layout.target.h));
        if (!scaled_) sdl_failure("cannot create the screen texture");
    }
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(scaled_.get(), nullptr, &pixels, &pitch) != 0)
        sdl_failure("cannot draw the screen");
    scaler.scale(shown_.xrgb.data(), static_cast<std::uint32_t*>(pixels),
                 pitch / static_cast<int>(sizeof(std::uint32_t)));
    SDL_UnlockTexture(scaled_.get());
    return scaled_.get();
}

// One pass of the scaler into the window's surface, scanlines included,
// and only the rows drawn sent to the display: of a graphics frame those
// that changed, unless the surface or the layout is new, or `whole`, when
// everything is drawn, the black around the picture too.
void MonitorWindow::draw_on_surface(bool whole) {
    SDL_Surface* surface = SDL_GetWindowSurface(window_.get());
    if (!surface || !xrgb_dots(*surface)) sdl_failure("cannot draw in the window");
    const DisplayLayout layout =
        fit(surface->w, surface->h, shown_.width, shown_.height, options_.aspect);
    SharpScaler& scaler = scaler_for(layout, options_.scanlines);
    whole = whole || surface != drawn_surface_ || !(layout.target == drawn_target_);
    if (whole) SDL_FillRect(surface, nullptr, 0);
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0)
        sdl_failure("cannot draw the screen");
    const Rect& t = layout.target;
    auto* origin = static_cast<std::uint8_t*>(surface->pixels) +
                   static_cast<std::ptrdiff_t>(t.y) * surface->pitch + t.x * 4;
    auto* dots = reinterpret_cast<std::uint32_t*>(origin);
    std::vector<RowSpan> drawn{{0, t.h}};
    if (indexed_) {
        drawn = scaler.scale(indexed_->pixels(), indexed_->palette(), dots, surface->pitch / 4,
                             whole ? nullptr : &indexed_->changed_rows());
    } else {
        scaler.scale(shown_.xrgb.data(), dots, surface->pitch / 4);
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    std::vector<SDL_Rect> sent;
    if (whole) {
        sent.push_back({0, 0, surface->w, surface->h});
    } else {
        for (const RowSpan& rows : drawn) sent.push_back({t.x, t.y + rows.top, t.w, rows.count});
    }
    if (!sent.empty() && SDL_UpdateWindowSurfaceRects(window_.get(), sent.data(),
                                                      static_cast<int>(sent.size())) != 0)
        sdl_failure("cannot show the screen");
    drawn_surface_ = surface;
    drawn_target_ = layout.target;
}

void MonitorWindow::redraw() {
    if (shown_.width == 0) return;
    if (direct_) {
        draw_on_surface(true);
        return;
    }
    int out_w = 0, out_h = 0;
    SDL_GetRendererOutputSize(renderer_.get(), &out_w, &out_h);
    const DisplayLayout layout = fit(out_w, out_h, shown_.width, shown_.height, options_.aspect);
    SDL_Texture* source = gpu_ ? gpu_scaled(layout) : cpu_scaled(layout);
    SDL_SetRenderDrawColor(renderer_.get(), 0, 0, 0, 255);
    SDL_RenderClear(renderer_.get());
    const SDL_Rect target{layout.target.x, layout.target.y, layout.target.w, layout.target.h};
    SDL_RenderCopy(renderer_.get(), source, nullptr, &target);
    if (options_.scanlines) draw_scanlines(layout);
    SDL_RenderPresent(renderer_.get());
}

// The scanline gaps drawn over the picture as translucent black.
void MonitorWindow::draw_scanlines(const DisplayLayout& layout) {
    const Rect& t = layout.target;
    std::vector<SDL_Rect> rects;
    for (const ScanlineGap& gap : scanline_gaps(t, shown_.height)) {
        rects.push_back(SDL_Rect{t.x, t.y + gap.top, t.w, gap.height});
    }
    if (rects.empty()) return;
    SDL_SetRenderDrawBlendMode(renderer_.get(), SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer_.get(), 0, 0, 0, kScanlineShade);
    SDL_RenderFillRects(renderer_.get(), rects.data(), static_cast<int>(rects.size()));
}

}  // namespace vga
