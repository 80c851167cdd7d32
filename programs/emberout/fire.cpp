/* The fire effect: palette, buffer and propagation step. */
#include "fire.h"

#include <stdlib.h>
#include <string.h>

#include "vga.h"

#define EDGE_BEFORE 2 /* cells read before FireBuf[0] */
#define EDGE_AFTER 1  /* cells read after the last one */

UBYTE *FireBuf;
LONG FireSize = FIRE_SIZE;
UBYTE FirePal[768];

/* Seven of a target's eight inputs, less 8, for one row of targets. */
static WORD RowSum[FIRE_ROW];

UBYTE *AllocFire(void)
{
    UBYTE *block = (UBYTE *)malloc(FireSize + EDGE_BEFORE + EDGE_AFTER);

    if (block == NULL)
        return NULL;
    return block + EDGE_BEFORE;
}

void ClearFire(void)
{
    memset(FireBuf - EDGE_BEFORE, 0, FireSize + EDGE_BEFORE + EDGE_AFTER);
}

/* Black, red, yellow, white: red climbs from entry 0, green from 33,
   blue from 65, two steps an entry, each standing at 63 once full. */
void MakeFirePal(void)
{
    WORD r = 0, g = 0, b = 0;
    WORD dr = 2, dg = 0, db = 0;
    WORD k;

    for (k = 0; k < 256; k++) {
        FirePal[k * 3 + 0] = (UBYTE)(r >= 63 ? 63 : r);
        FirePal[k * 3 + 1] = (UBYTE)(g >= 63 ? 63 : g);
        FirePal[k * 3 + 2] = (UBYTE)(b >= 63 ? 63 : b);
        r += dr;
        g += dg;
        b += db;
        if (k == 32)
            dg = 2;
        if (k == 64)
            db = 2;
    }
}

/* All 256 entries: the index once, then the components in order. */
void SetPalette(UBYTE *pal)
{
    WORD i;

    outp(DAC_WRITE_INDEX, 0);
    for (i = 0; i < 768; i += 3) {
        outp(DAC_DATA, pal[i]);
        outp(DAC_DATA, pal[i + 1]);
        outp(DAC_DATA, pal[i + 2]);
    }
}

/* One step, in place, targets in ascending order from -1 to the last cell
   of row 203.  A target t becomes

       (new[t-1] + old[t] + old[t+1] + old[t+319] + old[t+321]
                 + old[t+639] + old[t+640] + old[t+641]) / 8 - 1

   or 0 when that is below 0.  Neighbours are plain offsets, so heat at
   one side edge passes to the other a row lower.

   Only the left-hand neighbour is new, so each row of targets goes in two
   passes: first the seven old terms of all 320 targets (independent of
   one another, so the compiler does them many at a time), then a short
   serial pass that adds the left-hand neighbour.  The first pass of a row
   reads nothing the rows before it have written: its inputs all lie at or
   after its own first target. */
void FireStep(void)
{
    UBYTE *b = FireBuf;
    LONG rows = (FireSize - 2 * FIRE_ROW) / FIRE_ROW; /* 204 */
    LONG row, i, x;
    LONG prev = b[-2];
    UBYTE *s;

    /* Target -1: its left-hand neighbour is the cell before it. */
    x = prev + b[-1] + b[0] + b[318] + b[320] + b[638] + b[639] + b[640] - 8;
    prev = x < 0 ? 0 : x >> 3;
    b[-1] = (UBYTE)prev;

    for (row = 0; row < rows; row++) {
        s = b + row * FIRE_ROW;
        for (i = 0; i < FIRE_ROW; i++)
            RowSum[i] = (WORD)(s[i] + s[i + 1] + s[i + 319] + s[i + 321] + s[i + 639] + s[i + 640] +
                               s[i + 641] - 8);
        for (i = 0; i < FIRE_ROW; i++) {
            x = prev + RowSum[i];
            prev = x < 0 ? 0 : x >> 3;
            s[i] = (UBYTE)prev;
        }
    }
}
