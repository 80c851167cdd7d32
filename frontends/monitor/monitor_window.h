// The monitor's SDL window: shows one ScreenPicture at a time with sharp
// scaling (display_layout.h), optional scanlines, fullscreen on demand.
// A GPU renderer scales in two texture passes; without one (no OpenGL
// needed) SharpScaler scales on the CPU straight into the window's surface.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "lib/render/display_layout.h"
#include "lib/render/indexed_picture.h"
#include "lib/render/screen_picture.h"
#include "lib/render/sharp_scaler.h"

namespace vga {

struct WindowOptions {
    Aspect aspect = Aspect::FourThree;
    bool scanlines = false;
    bool fullscreen = false;
    int width = 0;  // 0: a whole multiple of 320x240 (or 320x200) that suits the display
    int height = 0;
};

class MonitorWindow {
  public:
    // Throws std::runtime_error with SDL's reason when no window can be made.
    explicit MonitorWindow(const WindowOptions& options);
    ~MonitorWindow();
    MonitorWindow(const MonitorWindow&) = delete;
    MonitorWindow& operator=(const MonitorWindow&) = delete;

    void show(const Frame& frame);  // uploads and presents
    void redraw();                  // presents the last picture again
    void toggle_fullscreen();
    void set_title(const std::string& title);
    std::string renderer_name() const;

  private:
    template <typename T, void (*Destroy)(T*)>
    struct Deleter {
        void operator()(T* p) const { Destroy(p); }
    };
    using Texture = std::unique_ptr<SDL_Texture, Deleter<SDL_Texture, SDL_DestroyTexture>>;

    void create_renderer();
    void show_picture(ScreenPicture picture);
    void draw_scanlines(const DisplayLayout& layout);
    SDL_Texture* gpu_scaled(const DisplayLayout& layout);
    SDL_Texture* cpu_scaled(const DisplayLayout& layout);
    SharpScaler& scaler_for(const DisplayLayout& layout, bool scanlines);
    void draw_on_surface(bool whole);

    WindowOptions options_;
    std::unique_ptr<SDL_Window, Deleter<SDL_Window, SDL_DestroyWindow>> window_;
    std::unique_ptr<SDL_Renderer, Deleter<SDL_Renderer, SDL_DestroyRenderer>> renderer_;
    bool gpu_ = false;
    ScreenPicture shown_;
    // GPU: the screen as it is, then after the whole-factor enlargement.
    Texture picture_;
    Texture enlarged_;
    int enlarged_w_ = 0, enlarged_h_ = 0;
    // CPU: the scaled picture at its final size, in a texture of a renderer
    // without targets, else (direct_) in the window's surface.
    std::optional<SharpScaler> scaler_;
    Texture scaled_;
    bool direct_ = false;
    // direct_: the graphics frames shown since the last other picture.
    std::optional<IndexedPicture> indexed_;
    const SDL_Surface* drawn_surface_ = nullptr;  // where the black around the picture stands
    Rect drawn_target_;
};

}  // namespace vga
