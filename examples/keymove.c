/* keymove [FRAMES]: a square moved by the arrow keys, read through the
   keyboard BIOS: int 16h AH=01h says whether a key waits (ZF clear), AH=00h
   takes it (AH the scan code).  Esc ends the program; so does the end of
   FRAMES retraces (unless given, it waits for Esc).  The square leaves a
   trail that fades. */
#include <stdio.h>

#include "types.h"
#include "vga.h"

#define SIZE 16
#define STEP 4

#define SCAN_ESC 0x01
#define SCAN_UP 0x48
#define SCAN_LEFT 0x4B
#define SCAN_RIGHT 0x4D
#define SCAN_DOWN 0x50

/* The scan code of the key that waits, taken from the buffer; 0 for none. */
UBYTE ReadKey(void)
{
    struct pc_regs r = {0};

    r.ax = 0x0100;
    pc_interrupt(0x16, &r);
    if (r.flags & PC_ZERO_FLAG)
        return 0;
    r.ax = 0x0000;
    pc_interrupt(0x16, &r);
    return (UBYTE)(r.ax >> 8);
}

/* Every pixel one step darker: colours 1 to 63 are the trail's shades. */
void Fade(UBYTE *screen)
{
    UWORD i;

    for (i = 0; i < 64000; i++)
        screen[i] = (UBYTE)(screen[i] - (screen[i] != 0));
}

void DrawSquare(UBYTE *screen, WORD x, WORD y)
{
    WORD i, j;

    for (j = 0; j < SIZE; j++)
        for (i = 0; i < SIZE; i++)
            screen[(y + j) * 320 + x + i] = 63;
}

int main(int argc, char *argv[])
{
    ULONG frames = 0, t;
    UBYTE *screen = pc_linear_ptr(0xA0000);
    WORD x = 152, y = 92;
    UBYTE key = 0;
    UWORD i;
    char *s;

    if (argc > 1)
        for (s = argv[1]; *s; s++) {
            if (*s < '0' || *s > '9' || argc > 2) {
                fputs("usage: keymove [FRAMES]\n", stderr);
                return 2;
            }
            frames = frames * 10 + (ULONG)(*s - '0');
        }
    Mode(0x13);
    for (i = 1; i < 64; i++)
        SetPal((UBYTE)i, (UBYTE)i, (UBYTE)(i / 2), (UBYTE)(63 - i / 2));
    for (t = 0; (frames == 0 || t < frames) && key != SCAN_ESC; t++) {
        while ((key = ReadKey()) != 0 && key != SCAN_ESC) {
            if (key == SCAN_LEFT && x >= STEP)
                x -= STEP;
            if (key == SCAN_RIGHT && x <= 320 - SIZE - STEP)
                x += STEP;
            if (key == SCAN_UP && y >= STEP)
                y -= STEP;
            if (key == SCAN_DOWN && y <= 200 - SIZE - STEP)
                y += STEP;
        }
        Fade(screen);
        DrawSquare(screen, x, y);
        VSync();
    }
    return 0;
}
