/* stars [FRAMES]: a starfield flown through.  Each star has a place in
   space; every retrace it comes nearer, is drawn where the perspective
   puts it (x / z, y / z), brighter the nearer it is, and starts again far
   away once it has passed.  The stars come from the program's own random
   numbers, so every run is the same.  FRAMES retraces (700 unless given);
   the last frame stays on the screen. */
#include <stdio.h>

#include "types.h"
#include "vga.h"

#define STARS 300
#define FAR 1024
#define SPEED 6

LONG StarX[STARS], StarY[STARS], StarZ[STARS];
UWORD Drawn[STARS]; /* where each star was drawn, 0 for nowhere */
ULONG Seed = 12345;

/* A number from 0 to range - 1 (a linear congruential generator). */
LONG Random(LONG range)
{
    Seed = Seed * 1103515245u + 12345u;
    return (LONG)((Seed >> 16) % (ULONG)range);
}

void NewStar(UWORD i)
{
    StarX[i] = Random(4096) - 2048;
    StarY[i] = Random(2560) - 1280;
    StarZ[i] = FAR - Random(64);
}

int main(int argc, char *argv[])
{
    ULONG frames = 700, t;
    UBYTE *screen = pc_linear_ptr(0xA0000);
    LONG x, y;
    UWORD i;
    char *s;

    if (argc > 1)
        for (frames = 0, s = argv[1]; *s; s++) {
            if (*s < '0' || *s > '9' || argc > 2) {
                fputs("usage: stars [FRAMES]\n", stderr);
                return 2;
            }
            frames = frames * 10 + (ULONG)(*s - '0');
        }
    Mode(0x13);
    for (i = 0; i < 64; i++)
        SetPal((UBYTE)(i + 1), (UBYTE)i, (UBYTE)i, (UBYTE)(i / 2 + 32));
    for (i = 0; i < STARS; i++) {
        NewStar(i);
        StarZ[i] = 1 + Random(FAR);
    }
    for (t = 0; t < frames; t++) {
        for (i = 0; i < STARS; i++) {
            if (Drawn[i])
                screen[Drawn[i]] = 0;
            Drawn[i] = 0;
            StarZ[i] -= SPEED;
            if (StarZ[i] <= 0)
                NewStar(i);
            x = 160 + StarX[i] * 64 / StarZ[i];
            y = 100 + StarY[i] * 64 / StarZ[i];
            if (x < 0 || x >= 320 || y < 0 || y >= 200 || (x == 0 && y == 0))
                continue;
            Drawn[i] = (UWORD)(y * 320 + x);
            screen[Drawn[i]] = (UBYTE)(64 - StarZ[i] * 63 / FAR);
        }
        VSync();
    }
    return 0;
}
