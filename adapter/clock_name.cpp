/*
 * Converts between Clock values and their names, matching exactly and by case, with an empty
 * optional for a name it does not know.
 */
#include "adapter/adapter_file.h"

namespace vga {

std::optional<Clock> parse_clock(std::string_view name) {
    if (name == "virtual") return Clock::Virtual;
    if (name == "paced") return Clock::Paced;
    if (name == "live") return Clock::Live;
    return std::nullopt;
}

const char* clock_name(Clock clock) {
    switch (clock) {
        case Clock::Virtual:
            return "virtual";
        case Clock::Paced:
            return "paced";
        case Clock::Live:
            return "live";
    }
    // A Clock cast from a stored byte can hold a value outside the three, and ends up here.
    return "unknown";
}

}  // namespace vga
