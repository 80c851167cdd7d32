/* textattr [FRAMES]: the text screen at B800:0000, a character and an
   attribute byte per cell (foreground in the low nibble, background in
   the high).  Bars of background colour slide down behind a line of text
   that scrolls across them, one step a retrace.  FRAMES retraces (700
   unless given); the last frame stays on the screen. */
#include <stdio.h>
#include <string.h>

#include "types.h"
#include "vga.h"

static const char Message[] = "  Text mode: 80 by 25 cells, a character and an attribute each.  ";

void DrawFrame(UBYTE *cell, ULONG t)
{
    UWORD x, y, len = (UWORD)strlen(Message);
    UBYTE back;

    for (y = 0; y < 25; y++) {
        back = (UBYTE)(((y + t / 4) / 3) % 8);
        for (x = 0; x < 80; x++, cell += 2) {
            if (y == 12) {
                cell[0] = (UBYTE)Message[(x + t) % len];
                cell[1] = 0x1F; /* bright white on blue */
            } else {
                cell[0] = (UBYTE)(x % 2 ? 0xB1 : 0xB0); /* shaded blocks */
                cell[1] = (UBYTE)(back << 4 | ((back + x / 10) % 7 + 9));
            }
        }
    }
}

int main(int argc, char *argv[])
{
    ULONG frames = 700, t;
    char *s;

    if (argc > 1)
        for (frames = 0, s = argv[1]; *s; s++) {
            if (*s < '0' || *s > '9' || argc > 2) {
                fputs("usage: textattr [FRAMES]\n", stderr);
                return 2;
            }
            frames = frames * 10 + (ULONG)(*s - '0');
        }
    Mode(3);
    for (t = 0; t < frames; t++) {
        DrawFrame(pc_real_ptr(0xB800, 0), t);
        VSync();
    }
    return 0;
}
