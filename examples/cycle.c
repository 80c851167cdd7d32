/* cycle [FRAMES]: palette cycling.  The pixels are drawn once, rings
   around the centre; every retrace the 255 colours of the rings move one
   place along the DAC, and the rings seem to flow outwards.  FRAMES
   retraces (700 unless given); the last frame stays on the screen. */
#include <stdio.h>

#include "types.h"
#include "vga.h"

UBYTE Pal[255 * 3];

/* Three bands of colour, red, green and blue, each rising and falling. */
void MakeColours(void)
{
    UWORD i, band, step;

    for (i = 0; i < 255; i++) {
        band = i / 85;
        step = i % 85;
        step = step < 43 ? step * 63 / 42 : (84 - step) * 63 / 42;
        Pal[i * 3 + band] = (UBYTE)step;
        Pal[i * 3 + (band + 1) % 3] = (UBYTE)(step / 4);
    }
}

/* Colour 1 to 255 by the square of the distance from the centre, so the
   rings come closer together outwards; colour 0 stays black. */
void DrawRings(UBYTE *screen)
{
    LONG x, y;

    for (y = -100; y < 100; y++)
        for (x = -160; x < 160; x++)
            *screen++ = (UBYTE)(1 + (ULONG)(x * x + y * y) / 64 % 255);
}

void ShowColours(UWORD first)
{
    UWORD i, from;

    outp(DAC_WRITE_INDEX, 1);
    for (i = 0; i < 255; i++) {
        from = (UWORD)((i + 255 - first) % 255 * 3);
        outp(DAC_DATA, Pal[from]);
        outp(DAC_DATA, Pal[from + 1]);
        outp(DAC_DATA, Pal[from + 2]);
    }
}

int main(int argc, char *argv[])
{
    ULONG frames = 700, t;
    char *s;

    if (argc > 1)
        for (frames = 0, s = argv[1]; *s; s++) {
            if (*s < '0' || *s > '9' || argc > 2) {
                fputs("usage: cycle [FRAMES]\n", stderr);
                return 2;
            }
            frames = frames * 10 + (ULONG)(*s - '0');
        }
    MakeColours();
    Mode(0x13);
    DrawRings(pc_linear_ptr(0xA0000));
    for (t = 0; t < frames; t++) {
        ShowColours((UWORD)(t % 255));
        VSync();
    }
    return 0;
}
