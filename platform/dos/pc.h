/*
 * The machine as a DOS program sees it: I/O ports by the in and out
 * instructions, the BIOS by the interrupt instruction, and memory through
 * flat pointers (the start-up sets big real mode; see dos.h).
 */
#ifndef PC_H
#define PC_H

#include "pc_regs.h"

#ifdef __cplusplus
extern "C" {
#endif

static inline unsigned char inp(unsigned short port) {
    unsigned char value;

    __asm__ volatile("inb %1, %0" : "=a"(value) : "Nd"(port));
    return value;
}

static inline void outp(unsigned short port, unsigned char value) {
    __asm__ volatile("outb %0, %1" : : "a"(value), "Nd"(port));
}

/* Issue software interrupt `number`, the machine's own.  A segment
   register left 0 is the program's own segment. */
void pc_interrupt(unsigned char number, struct pc_regs *regs);

/* A buffer in conventional memory for BIOS functions that take a far
   pointer (ES:DX), as DPMI hosts lend a transfer buffer: PC_TRANSFER_BYTES
   bytes from pc_transfer_segment():0000, which the program fills and reads
   through pc_real_ptr. */
#define PC_TRANSFER_BYTES 4096
unsigned short pc_transfer_segment(void);

/* The address of real-mode memory segment:offset. */
unsigned char *pc_real_ptr(unsigned short segment, unsigned short offset);

/* The address of linear (flat 32-bit) address `linear`. */
unsigned char *pc_linear_ptr(unsigned long linear);

#ifdef __cplusplus
}
#endif

#endif
