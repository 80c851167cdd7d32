/* The pc.h services over the start-up's flat memory and dos_int. */
#include "pc.h"

#include "dos.h"

/* Paragraph-aligned, so that it starts at offset 0 of its segment. */
static unsigned char transfer_buffer[PC_TRANSFER_BYTES] __attribute__((aligned(16)));

void pc_interrupt(unsigned char number, struct pc_regs *regs) {
    struct dos_regs r = {0};

    r.eax = regs->ax;
    r.ebx = regs->bx;
    r.ecx = regs->cx;
    r.edx = regs->dx;
    r.esi = regs->si;
    r.edi = regs->di;
    r.ds = regs->ds ? regs->ds : dos_psp();
    r.es = regs->es ? regs->es : dos_psp();
    dos_int(number, &r);
    regs->ax = (unsigned short)r.eax;
    regs->bx = (unsigned short)r.ebx;
    regs->cx = (unsigned short)r.ecx;
    regs->dx = (unsigned short)r.edx;
    regs->si = (unsigned short)r.esi;
    regs->di = (unsigned short)r.edi;
    regs->ds = r.ds;
    regs->es = r.es;
}

unsigned short pc_transfer_segment(void) { return dos_seg(transfer_buffer); }

unsigned char *pc_linear_ptr(unsigned long linear) { return (unsigned char *)dos_ptr(linear); }

unsigned char *pc_real_ptr(unsigned short segment, unsigned short offset) {
    return pc_linear_ptr((unsigned long)segment * 16 + offset);
}
