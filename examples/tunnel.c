/* tunnel [FRAMES]: a flight down a tunnel, from two integer tables made
   once: for every pixel its depth (far for pixels near the centre) and its
   angle around the centre, 256 steps to a circle.  Each retrace a texture
   of checks is looked up at (angle + turn, depth + travel).  FRAMES
   retraces (700 unless given); the last frame stays on the screen. */
#include <stdio.h>
#include <stdlib.h>

#include "types.h"
#include "vga.h"

UBYTE *Depth, *Angle;

ULONG SquareRoot(ULONG n)
{
    ULONG root = 0, bit = 1ul << 30;

    while (bit > n)
        bit >>= 2;
    while (bit) {
        if (n >= root + bit) {
            n -= root + bit;
            root = (root >> 1) + bit;
        } else {
            root >>= 1;
        }
        bit >>= 2;
    }
    return root;
}

/* The angle of (x, y) in 256ths of a turn: the octant, then the ratio of
   the smaller to the larger side as a straight line through it. */
UBYTE AngleOf(LONG x, LONG y)
{
    LONG ax = x < 0 ? -x : x, ay = y < 0 ? -y : y, a;

    if (ax == 0 && ay == 0)
        return 0;
    a = ay <= ax ? 32 * ay / ax : 64 - 32 * ax / ay;
    if (x < 0)
        a = 128 - a;
    if (y < 0)
        a = 256 - a;
    return (UBYTE)a;
}

void MakeTables(void)
{
    LONG x, y;
    ULONG i = 0, r;

    for (y = -100; y < 100; y++)
        for (x = -160; x < 160; x++, i++) {
            r = SquareRoot((ULONG)(x * x + y * y));
            Depth[i] = (UBYTE)(r > 8 ? 2048 / r : 255);
            Angle[i] = AngleOf(x, y);
        }
}

/* Checks of two shades in each of four colours, darker with depth. */
void MakePalette(void)
{
    UWORD i, shade;

    for (i = 0; i < 256; i++) {
        shade = (UWORD)((i & 63) * (i & 64 ? 1 : 2) / 2);
        if (i & 128)
            SetPal((UBYTE)i, (UBYTE)(shade / 3), (UBYTE)shade, (UBYTE)shade);
        else
            SetPal((UBYTE)i, (UBYTE)shade, (UBYTE)(shade / 2), (UBYTE)(shade / 4));
    }
}

void DrawTunnel(UBYTE *screen, UWORD t)
{
    ULONG i;
    UBYTE u, v, dark;

    for (i = 0; i < 64000; i++) {
        u = (UBYTE)(Angle[i] + t);
        v = (UBYTE)(Depth[i] + t * 2);
        dark = (UBYTE)(Depth[i] > 126 ? 0 : 63 - Depth[i] / 2);
        screen[i] = (UBYTE)((((u >> 5) ^ (v >> 4)) & 1) << 7 | (v & 64) | dark);
    }
}

int main(int argc, char *argv[])
{
    ULONG frames = 700, t;
    char *s;

    if (argc > 1)
        for (frames = 0, s = argv[1]; *s; s++) {
            if (*s < '0' || *s > '9' || argc > 2) {
                fputs("usage: tunnel [FRAMES]\n", stderr);
                return 2;
            }
            frames = frames * 10 + (ULONG)(*s - '0');
        }
    Depth = malloc(64000);
    Angle = malloc(64000);
    if (Depth == NULL || Angle == NULL) {
        fputs("tunnel: not enough memory for its tables\n", stderr);
        return 1;
    }
    MakeTables();
    Mode(0x13);
    MakePalette();
    for (t = 0; t < frames; t++) {
        DrawTunnel(pc_linear_ptr(0xA0000), (UWORD)t);
        VSync();
    }
    return 0;
}
