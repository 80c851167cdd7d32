/* The pc.h services over the start-up's flat memory and dos_int. */
#include "pc.h"

#include <stdio.h>
#include <stdlib.h>

#include "dos.h"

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
    regs->flags = r.flags;
}

/* Taken from the heap on first use, so that programs without far-pointer
   calls need no memory for it; rounded up to a paragraph so that it starts
   at offset 0 of its segment. */
unsigned short pc_transfer_segment(void) {
    static unsigned short segment;

    if (segment == 0) {
        unsigned char *block = (unsigned char *)malloc(PC_TRANSFER_BYTES + 15);

        if (block == NULL) {
            fputs("No memory for the transfer buffer\n", stderr);
            exit(1);
        }
        segment = (unsigned short)(dos_seg(block) + (dos_off(block) != 0));
    }
    return segment;
}

unsigned char *pc_linear_ptr(unsigned long linear) { return (unsigned char *)dos_ptr(linear); }

unsigned char *pc_real_ptr(unsigned short segment, unsigned short offset) {
    return pc_linear_ptr((unsigned long)segment * 16 + offset);
}
