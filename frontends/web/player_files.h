// The recording page (frontends/web/player/, built by make_page.py), built
// into the program.
#pragma once

#include <string_view>

namespace vga::web {

// The page with its style and script, @@NAME@@ where each recording's values go.
std::string_view player_page();

}  // namespace vga::web
