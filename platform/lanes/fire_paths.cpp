// FireStep on a host with vector paths: the one chosen once, at the first
// step, from the host's list (all()).
#include "platform/lanes/fire_paths.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "programs/emberout/fire.h"

// programs/emberout/fire.cpp, built under this name on such a host.
void PlainFireStep(void);

namespace fire_paths {
namespace {

const Path* choose() {
    const auto paths = all();
    const Path* best = &paths.front();
    for (const Path& path : paths) {
        if (path.usable) best = &path;
    }
    const char* wanted = std::getenv("VGA_FIRE_PATH");
    if (wanted == nullptr || *wanted == '\0') return best;
    for (const Path& path : paths) {
        if (std::strcmp(path.name, wanted) == 0 && path.usable) return &path;
    }
    std::fprintf(stderr, "VGA_FIRE_PATH=%s: not a fire step this processor runs (", wanted);
    for (const Path& path : paths) {
        if (path.usable)
            std::fprintf(stderr, "%s%s", &path == &paths.front() ? "" : ", ", path.name);
    }
    std::fprintf(stderr, "); using %s\n", best->name);
    return best;
}

}  // namespace

void plain_step(std::uint8_t* buf) {
    UBYTE* const kept = FireBuf;
    FireBuf = buf;
    PlainFireStep();
    FireBuf = kept;
}

const Path& chosen() {
    static const Path* const path = choose();
    return *path;
}

}  // namespace fire_paths

void FireStep(void) { fire_paths::chosen().step(FireBuf); }
