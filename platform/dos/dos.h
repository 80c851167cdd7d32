/*
 * The DOS runtime's interface below the C library, for the runtime itself
 * and for DOS tools built with it (the tests' probe and runner).
 *
 * A program runs in big real mode with CS, DS, ES and SS all at the PSP
 * segment: a C pointer is an offset from dos_base, the PSP's linear
 * address, and reaches any linear address below 4 GiB through DS.  DOS and
 * the BIOS take segment:offset pairs; dos_seg and dos_off split a pointer
 * into one (the offset is below 16, so a buffer of up to 65,520 bytes fits).
 */
#ifndef DOS_H
#define DOS_H

#ifdef __cplusplus
extern "C" {
#endif

struct dos_regs {
    unsigned long eax, ebx, ecx, edx, esi, edi;
    unsigned short ds, es;
    unsigned short flags; /* out only; bit 0 is the carry */
};

#define DOS_CARRY 0x0001

/* Software interrupt `number` with the registers in *r. */
void dos_int(int number, struct dos_regs *r);

/* int 21h with DS and ES at the program's segment unless set; on carry sets
   errno from the DOS error code in AX and returns -1, else returns AX. */
long dos_call(struct dos_regs *r);

extern unsigned long dos_base;

static inline unsigned long dos_linear_of(const void *p) { return dos_base + (unsigned long)p; }

static inline unsigned short dos_seg(const void *p) {
    return (unsigned short)(dos_linear_of(p) >> 4);
}

static inline unsigned short dos_off(const void *p) {
    return (unsigned short)(dos_linear_of(p) & 15);
}

/* The C pointer to linear address `linear`. */
static inline void *dos_ptr(unsigned long linear) { return (void *)(linear - dos_base); }

/* The program's own segment (the PSP's). */
static inline unsigned short dos_psp(void) { return (unsigned short)(dos_base >> 4); }

/* Sets errno from a DOS error code. */
void dos_set_errno(unsigned code);

#ifdef __cplusplus
}
#endif

#endif
