// Prints where the monitor's display_layout puts a picture, for the web
// screen's layout to be checked against (player_test.py):
//   display_layout_table W H PICTURE_W PICTURE_H
// prints "x y w h nearest_w nearest_h" and then each CRT line's gap as
// "top height", one a line.
#include <cstdio>
#include <cstdlib>

#include "lib/render/display_layout.h"

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: display_layout_table W H PICTURE_W PICTURE_H\n");
        return 2;
    }
    int v[4];
    for (int i = 0; i < 4; ++i) v[i] = std::atoi(argv[i + 1]);
    const vga::DisplayLayout l = vga::fit(v[0], v[1], v[2], v[3], vga::Aspect::FourThree);
    std::printf("%d %d %d %d %d %d\n", l.target.x, l.target.y, l.target.w, l.target.h, l.nearest_w,
                l.nearest_h);
    for (const vga::ScanlineGap& gap : vga::scanline_gaps(l.target, v[3]))
        std::printf("%d %d\n", gap.top, gap.height);
    return 0;
}
