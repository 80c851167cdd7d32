/* VGA display primitives: set a video mode, write one DAC entry, wait for
   the start of a vertical retrace. */
#ifndef VGA_H
#define VGA_H

#include "types.h"
#include "pc.h"

#define DAC_WRITE_INDEX 0x3C8
#define DAC_DATA 0x3C9
#define INPUT_STATUS 0x3DA
#define VRETRACE 0x08

/* Video BIOS set-mode: AH = 0, AL = mode. */
static inline void Mode(UWORD mode)
{
    struct pc_regs r;

    r.ax = mode;
    r.bx = r.cx = r.dx = r.si = r.di = r.ds = r.es = 0;
    pc_interrupt(0x10, &r);
}

static inline void SetPal(UBYTE num, UBYTE r, UBYTE g, UBYTE b)
{
    outp(DAC_WRITE_INDEX, num);
    outp(DAC_DATA, r);
    outp(DAC_DATA, g);
    outp(DAC_DATA, b);
}

/* Let any retrace in progress finish, then wait for the next one to begin. */
static inline void VSync(void)
{
    while (inp(INPUT_STATUS) & VRETRACE)
        ;
    while (!(inp(INPUT_STATUS) & VRETRACE))
        ;
}

#endif
