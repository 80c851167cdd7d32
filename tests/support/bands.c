/* A user's program for the tests of vga cc: "bands FRAMES [WORD...]" draws
   bands that move one pixel a retrace for FRAMES retraces, each frame with
   a palette entry of its own, then prints its words and how many there
   were, and exits with that count.  GREETING, when defined, is printed
   first. */
#include <stdio.h>

#include "vga.h"

int main(int argc, char *argv[]) {
    UBYTE *screen = pc_linear_ptr(0xA0000);
    int frames = 0, t, i;

    if (argc < 2) {
        fputs("usage: bands FRAMES [WORD...]\n", stderr);
        return 100;
    }
    for (i = 0; argv[1][i] >= '0' && argv[1][i] <= '9'; i++)
        frames = frames * 10 + argv[1][i] - '0';
#ifdef GREETING
    printf("%s\n", GREETING);
#endif
    Mode(0x13);
    for (t = 0; t < frames; t++) {
        SetPal((UBYTE)t, 63, (UBYTE)(t & 63), (UBYTE)(63 - (t & 63)));
        for (i = 0; i < 64000; i++) screen[i] = (UBYTE)((i % 320 + t) / 8);
        VSync();
    }
    for (i = 2; i < argc; i++) printf("[%s]", argv[i]);
    printf(" %d\n", argc - 2);
    return argc - 2;
}
