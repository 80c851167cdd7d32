/* The fire effect: a buffer of heat values six rows taller than the
   screen, the fixed fire palette, and the propagation step. */
#ifndef FIRE_H
#define FIRE_H

#include "types.h"

#define FIRE_ROW 320
#define FIRE_ROWS 206
#define FIRE_SIZE (FIRE_ROW * FIRE_ROWS) /* 65,920 */

/* 206 rows of 320 heat values; rows 0 to 199 are the screen.  The step
   also touches the two cells just before the buffer and the one just
   after it, so those are held with the buffer: FireBuf points 2 bytes
   into a block of FireSize + 3. */
extern UBYTE *FireBuf;
extern LONG FireSize;
extern UBYTE FirePal[768];

/* Allocates FireBuf with its three edge cells; NULL when there is no
   memory.  The contents are undefined until ClearFire. */
UBYTE *AllocFire(void);
/* Sets FireBuf and its three edge cells to 0. */
void ClearFire(void);

void MakeFirePal(void);
void SetPalette(UBYTE *pal);
void FireStep(void);

#endif
