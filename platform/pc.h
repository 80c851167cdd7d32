/*
 * The machine as a DOS program sees it: I/O ports, the BIOS software
 * interrupts and the memory the video adapter decodes.  On Linux every call
 * goes to the virtual adapter named by VGA_ADAPTER (or the per-user default);
 * the adapter is attached on the first port access or BIOS call, so a program
 * that stops early (a usage message) never touches the display.
 */
#ifndef PC_H
#define PC_H

#ifdef __cplusplus
extern "C" {
#endif

/* Read or write one byte of I/O port space. */
unsigned char inp(unsigned short port);
void outp(unsigned short port, unsigned char value);

/* Register block for a software interrupt: in and out. */
struct pc_regs {
    unsigned short ax, bx, cx, dx;
};

/* Issue software interrupt `number` (only 10h, the video BIOS, is wired). */
void pc_interrupt(unsigned char number, struct pc_regs *regs);

/* The host address of real-mode memory segment:offset.  Only the video
   window A000:0000 to BFFF:000F is present; anything else is a fault. */
unsigned char *pc_real_ptr(unsigned short segment, unsigned short offset);

/* The host address of linear (flat 32-bit) address `linear`, for programs
   that run in protected mode; the same window, 0xA0000 to 0xBFFFF. */
unsigned char *pc_linear_ptr(unsigned long linear);

#ifdef __cplusplus
}
#endif

#endif
