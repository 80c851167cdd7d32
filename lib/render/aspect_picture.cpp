#include "lib/render/aspect_picture.h"

#include <stdexcept>
#include <string>

#include "lib/render/display_layout.h"
#include "lib/render/sharp_scaler.h"

namespace vga {

ScreenPicture aspect_picture(const Frame& frame, int scale) {
    if (scale < 1 || scale > kMaxCaptureScale)
        throw std::invalid_argument("scale " + std::to_string(scale) + " is not in 1.." +
                                    std::to_string(kMaxCaptureScale));
    const ScreenPicture screen = screen_picture(frame);
    ScreenPicture out;
    out.width = 320 * scale;
    out.height = 240 * scale;
    out.xrgb.resize(static_cast<std::size_t>(out.width) * out.height);
    SharpScaler scaler(fit(out.width, out.height, screen.width, screen.height, Aspect::FourThree),
                       screen.width, screen.height);
    scaler.scale(screen.xrgb.data(), out.xrgb.data(), out.width);
    return out;
}

}  // namespace vga
