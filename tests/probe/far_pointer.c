/*
 * Calls a BIOS function the adapter does not answer, then passes a far
 * pointer (1234:0010) to memory the Linux platform does not provide.
 */
#include <stdio.h>

#include "pc.h"

int main(void) {
    struct pc_regs r = {.ax = 0x4F00, .bx = 0x1234};

    pc_interrupt(0x10, &r);
    printf("ax=%04X bx=%04X\n", r.ax, r.bx);
    fflush(stdout);
    r = (struct pc_regs){.ax = 0x1017, .cx = 4, .dx = 0x0010, .es = 0x1234};
    pc_interrupt(0x10, &r);
    printf("not reached\n");
    return 0;
}
