// Key scripts, as `vga run --keys` and the live page take them:
//   FRAME:KEY[,FRAME:KEY...]
// KEY a name of key_names() (any case), pressed as retrace FRAME of the run
// begins (0: before the run starts) and released at the next; frames in
// order, two keys may share one.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "adapter/shared_state.h"

namespace vga {

// Names the item of the script at fault and why.
struct KeyScriptError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::vector<ScriptedKey> parse_key_script(std::string_view script);

// The key names as a person reads them: "Esc, Enter, ..., F1-F12, a-z, 0-9".
std::string key_name_list();

}  // namespace vga
