/* plasma [FRAMES]: the sum of four sine waves over the screen, moving a
   little every retrace, through a smooth palette.  FRAMES retraces (700,
   ten seconds, unless given); the last frame stays on the screen. */
#include <stdio.h>

#include "types.h"
#include "vga.h"

/* A quarter of a sine wave, 127 at the top: 256 steps make a circle. */
static const BYTE Quarter[65] = {0,   3,   6,   9,   12,  16,  19,  22,  25,  28,  31,  34,  37,
                                 40,  43,  46,  49,  51,  54,  57,  60,  63,  65,  68,  71,  73,
                                 76,  78,  81,  83,  85,  88,  90,  92,  94,  96,  98,  100, 102,
                                 104, 106, 107, 109, 111, 112, 113, 115, 116, 117, 118, 120, 121,
                                 122, 122, 123, 124, 125, 125, 126, 126, 126, 127, 127, 127, 127};

BYTE Sine[256];

void MakeSine(void)
{
    UWORD i;

    for (i = 0; i < 64; i++) {
        Sine[i] = Quarter[i];
        Sine[64 + i] = Quarter[64 - i];
        Sine[128 + i] = (BYTE)-Quarter[i];
        Sine[192 + i] = (BYTE)-Quarter[64 - i];
    }
}

/* Blue to magenta to yellow and back: 256 entries that wrap smoothly. */
void MakePalette(void)
{
    UWORD i;
    UBYTE up;

    for (i = 0; i < 256; i++) {
        up = (UBYTE)(i < 128 ? i / 2 : (255 - i) / 2);
        SetPal((UBYTE)i, up, (UBYTE)(up > 32 ? (up - 32) * 2 : 0), (UBYTE)(63 - up));
    }
}

void DrawPlasma(UBYTE *screen, UWORD t)
{
    UWORD x, y;
    BYTE col[320];
    BYTE row;

    for (x = 0; x < 320; x++)
        col[x] = (BYTE)((Sine[(x + t) & 255] + Sine[(x * 3 / 2 + 2 * t) & 255]) / 2);
    for (y = 0; y < 200; y++) {
        row = (BYTE)((Sine[(y * 2 + 3 * t) & 255] + Sine[(y + 320 - t) & 255]) / 2);
        for (x = 0; x < 320; x++)
            *screen++ = (UBYTE)(128 + col[x] + row + Sine[(x + y + t) & 255] / 2);
    }
}

int main(int argc, char *argv[])
{
    ULONG frames = 700, t;
    char *s;

    if (argc > 1)
        for (frames = 0, s = argv[1]; *s; s++) {
            if (*s < '0' || *s > '9' || argc > 2) {
                fputs("usage: plasma [FRAMES]\n", stderr);
                return 2;
            }
            frames = frames * 10 + (ULONG)(*s - '0');
        }
    MakeSine();
    Mode(0x13);
    MakePalette();
    for (t = 0; t < frames; t++) {
        DrawPlasma(pc_linear_ptr(0xA0000), (UWORD)t);
        VSync();
    }
    return 0;
}
