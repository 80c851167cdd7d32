/*
 * The machine as a DOS program sees it: I/O ports, the BIOS software
 * interrupts and the memory the video adapter decodes.  On Linux every call
 * goes to the virtual adapter named by VGA_ADAPTER (or the per-user default);
 * the adapter is attached on the first port access or BIOS call, so a program
 * that stops early (a usage message) never touches the display.
 */
#ifndef PC_H
#define PC_H

#include "pc_regs.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Read or write one byte of I/O port space. */
unsigned char inp(unsigned short port);
void outp(unsigned short port, unsigned char value);

/* Issue software interrupt `number`: 10h the video BIOS, 16h the keyboard
   (AH=00h, 01h, 02h, 05h, 10h, 11h), 1Ah AH=00h the tick count, 21h DOS
   (AH=02h, 09h, 2Ch, 4Ch).  Anything else ends the program, naming the
   interrupt and AH.  A far pointer passed in the registers must point into
   the memory pc_real_ptr gives; anything else is a fault. */
void pc_interrupt(unsigned char number, struct pc_regs *regs);

/* A buffer in conventional memory for BIOS functions that take a far
   pointer (ES:DX), as DPMI hosts lend a transfer buffer: PC_TRANSFER_BYTES
   bytes from pc_transfer_segment():0000, which the program fills and reads
   through pc_real_ptr. */
#define PC_TRANSFER_BYTES 4096
unsigned short pc_transfer_segment(void);

/* The host address of real-mode memory segment:offset.  Only the BIOS data
   area 0040:0000 to 0040:00FF (read and written as on a PC), the video
   window A000:0000 to BFFF:000F and the transfer buffer are present;
   anything else is a fault. */
unsigned char *pc_real_ptr(unsigned short segment, unsigned short offset);

/* The host address of linear (flat 32-bit) address `linear`, for programs
   that run in protected mode; the same memory. */
unsigned char *pc_linear_ptr(unsigned long linear);

#ifdef __cplusplus
}
#endif

#endif
