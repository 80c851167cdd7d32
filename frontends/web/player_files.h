// The player's sources (frontends/web/player/), built into the program.
#pragma once

#include <string_view>

namespace vga::web {

std::string_view player_html();  // the page, with @@NAME@@ where values go
std::string_view player_css();
std::string_view player_js();

}  // namespace vga::web
