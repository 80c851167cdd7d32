/* What every machine's pc.h shares: the interface's version and the
   register block of a software interrupt. */
#ifndef PC_REGS_H
#define PC_REGS_H

/* The version of the programs' interface (pc.h, vga.h, types.h): the major
   number changes when a program written for an older one may no longer
   build or run the same, the minor when something is added. */
#define PC_INTERFACE_MAJOR 1
#define PC_INTERFACE_MINOR 0
#define PC_INTERFACE_VERSION (PC_INTERFACE_MAJOR * 100 + PC_INTERFACE_MINOR)

/* Register block for a software interrupt: in and out, and FLAGS out (CF
   bit 0, ZF bit 6, as the service leaves them).  An initialiser that names
   only ax to dx leaves the others 0. */
struct pc_regs {
    unsigned short ax, bx, cx, dx;
#ifdef __cplusplus
    unsigned short si = 0, di = 0, ds = 0, es = 0;
    unsigned short flags = 0;
#else
    unsigned short si, di, ds, es;
    unsigned short flags;
#endif
};

#define PC_CARRY_FLAG 0x0001
#define PC_ZERO_FLAG 0x0040

#endif
