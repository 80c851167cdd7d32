/*
 * DOSRUN [-3] [-m KIB] NAME [PROGRAM [ARG...]]
 *
 * The tests' DOS side.  Runs PROGRAM with standard output in NAME.OUT and
 * standard error in NAME.ERR, then writes the display state it left to
 * NAME.ST; without PROGRAM it only writes NAME.ST.  -3 first sets text
 * mode 3 through the BIOS and blacks out DAC entries 64 to 255, which a
 * text mode set leaves as they were: a run starts from a known display, the
 * one a virtual adapter has at power-on.  -m leaves PROGRAM about KIB KiB
 * of conventional memory (its environment and itself), to try it short of
 * memory.
 *
 * NAME.ST, 68,772 bytes:
 *   0      exit status (AL of int 21h AH=4Dh; 0 without PROGRAM)
 *   1      how it ended (AH of AH=4Dh: 0 normal, 1 Ctrl-C, 2 critical error)
 *   2      video mode (AL of int 10h AH=0Fh), 3: text columns (AH)
 *   4      the 768 DAC bytes read back through 0x3C7 and 0x3C9
 *   772    64,000 bytes at A000:0000
 *   64772  4,000 bytes at B800:0000 (80x25 cells)
 *
 * Exits 0 when the state was written, 2 on misuse, 1 when DOS refused a
 * step (the message names it).  Needs DOS 3 or later.
 */
#include <errno.h>
#include <stdio.h>
#include <string.h>

#include "dos.h"
#include "pc.h"

#define TAIL_SIZE 128

struct ExecBlock {
    unsigned short env;
    unsigned short tail_off, tail_seg;
    unsigned short fcb1_off, fcb1_seg;
    unsigned short fcb2_off, fcb2_seg;
} __attribute__((packed));

static char Tail[TAIL_SIZE];
static unsigned char Dac[768];

static int Fail(const char *what, const char *name) {
    printf("DOSRUN: %s %s: %s\n", what, name, strerror(errno));
    return 1;
}

static long Call(unsigned ax, unsigned bx, unsigned cx) {
    struct dos_regs r = {0};

    r.eax = ax;
    r.ebx = bx;
    r.ecx = cx;
    return dos_call(&r);
}

/* NAME.EXT into path, which holds 13 bytes; NAME is at most 8 characters. */
static void MakeName(char *path, const char *name, const char *ext) {
    unsigned n = strlen(name);

    memcpy(path, name, n);
    path[n] = '.';
    memcpy(path + n + 1, ext, strlen(ext) + 1);
}

/* Points handle `target` at a new file `path`; returns the handle that
   keeps the old target, or -1. */
static long Redirect(int target, const char *path) {
    struct dos_regs r = {0};
    long file, saved;

    r.eax = 0x3C00;
    r.edx = dos_off(path);
    r.ds = dos_seg(path);
    file = dos_call(&r);
    if (file < 0) return -1;
    saved = Call(0x4500, (unsigned)target, 0);
    if (saved < 0 || Call(0x4600, (unsigned)file, (unsigned)target) < 0) return -1;
    Call(0x3E00, (unsigned)file, 0);
    return saved;
}

static void Restore(int target, long saved) {
    Call(0x4600, (unsigned)saved, (unsigned)target);
    Call(0x3E00, (unsigned)saved, 0);
}

static int HasBlank(const char *s) {
    for (; *s != 0; s++)
        if (*s == ' ' || *s == '\t') return 1;
    return 0;
}

/* Runs argv[0] with the rest as its command tail (quoted where an argument
   is empty or holds blanks); the AX of AH=4Dh, or -1. */
static long Exec(char *argv[]) {
    struct ExecBlock block;
    struct dos_regs r = {0};
    unsigned n = 0;
    int i;

    for (i = 1; argv[i] != NULL; i++) {
        unsigned len = strlen(argv[i]);
        int quote = len == 0 || HasBlank(argv[i]);

        if (n + 1 + len + 2 * quote > TAIL_SIZE - 2) {
            errno = EINVAL;
            return -1;
        }
        Tail[1 + n++] = ' ';
        if (quote) Tail[1 + n++] = '"';
        memcpy(Tail + 1 + n, argv[i], len);
        n += len;
        if (quote) Tail[1 + n++] = '"';
    }
    Tail[0] = (char)n;
    Tail[1 + n] = '\r';
    block.env = 0;
    block.tail_off = dos_off(Tail);
    block.tail_seg = dos_seg(Tail);
    block.fcb1_off = 0x5C;
    block.fcb2_off = 0x6C;
    block.fcb1_seg = block.fcb2_seg = dos_psp();
    r.eax = 0x4B00;
    r.edx = dos_off(argv[0]);
    r.ds = dos_seg(argv[0]);
    r.ebx = dos_off(&block);
    r.es = dos_seg(&block);
    if (dos_call(&r) < 0) return -1;
    return Call(0x4D00, 0, 0);
}

static int WriteState(const char *path, long ended) {
    unsigned char head[4];
    struct pc_regs r = {.ax = 0x0F00};
    FILE *fp;
    int i;

    pc_interrupt(0x10, &r);
    head[0] = (unsigned char)ended;
    head[1] = (unsigned char)(ended >> 8);
    head[2] = (unsigned char)r.ax;
    head[3] = (unsigned char)(r.ax >> 8);
    outp(0x3C7, 0);
    for (i = 0; i < 768; i++) Dac[i] = inp(0x3C9);
    fp = fopen(path, "wb");
    if (fp == NULL) return -1;
    if (fwrite(head, 1, 4, fp) != 4 || fwrite(Dac, 1, 768, fp) != 768 ||
        fwrite(pc_real_ptr(0xA000, 0), 1, 64000, fp) != 64000 ||
        fwrite(pc_real_ptr(0xB800, 0), 1, 4000, fp) != 4000) {
        fclose(fp);
        return -1;
    }
    return fclose(fp);
}

/* Leaves about `kib` KiB in the largest free block by taking the rest; 0
   when that is done or there is no more than that, -1 when DOS refuses. */
static int LimitMemory(unsigned kib) {
    struct dos_regs r = {0};
    unsigned largest, keep = kib * 64; /* paragraphs */

    r.eax = 0x4800;
    r.ebx = 0xFFFF; /* always refused; BX is then the largest free block */
    dos_call(&r);
    largest = (unsigned short)r.ebx;
    if (largest <= keep + 1) return 0;
    return Call(0x4800, largest - keep - 1, 0) < 0 ? -1 : 0; /* one paragraph: a block header */
}

/* A decimal number from 1 to 640, or 0. */
static unsigned Kib(const char *s) {
    unsigned n = 0;

    for (; *s >= '0' && *s <= '9' && n <= 640; s++) n = n * 10 + (unsigned)(*s - '0');
    return *s == 0 && n <= 640 ? n : 0;
}

static void TextMode(void) {
    struct pc_regs r = {.ax = 0x0003};
    int i;

    pc_interrupt(0x10, &r);
    outp(0x3C8, 64);
    for (i = 64 * 3; i < 768; i++) outp(0x3C9, 0);
}

int main(int argc, char *argv[]) {
    char out[13], err[13], state[13];
    long ended = 0, saved_out, saved_err;
    unsigned kib = 0;
    int first = 1, text = 0;

    for (; first < argc && argv[first][0] == '-'; first++) {
        if (strcmp(argv[first], "-3") == 0)
            text = 1;
        else if (strcmp(argv[first], "-m") == 0 && first + 1 < argc && Kib(argv[first + 1]) > 0)
            kib = Kib(argv[++first]);
        else
            break;
    }
    if (first >= argc || argv[first][0] == '-' || strlen(argv[first]) > 8) {
        printf(
            "Usage: DOSRUN [-3] [-m KIB] NAME [PROGRAM [ARG...]] (NAME: up to 8 characters, "
            "KIB: 1 to 640)\n");
        return 2;
    }
    if (text) TextMode();
    MakeName(out, argv[first], "OUT");
    MakeName(err, argv[first], "ERR");
    MakeName(state, argv[first], "ST");
    if (argc > first + 1) {
        /* The program gets what is left of the memory block: 64 KiB is all
           this one uses. */
        if (Call(0x4A00, 0x1000, 0) < 0)
            return Fail("cannot shrink its memory for", argv[first + 1]);
        if (kib > 0 && LimitMemory(kib) < 0)
            return Fail("cannot set memory aside for", argv[first + 1]);
        saved_out = Redirect(1, out);
        if (saved_out < 0) return Fail("cannot create", out);
        saved_err = Redirect(2, err);
        if (saved_err < 0) {
            Restore(1, saved_out);
            return Fail("cannot create", err);
        }
        ended = Exec(argv + first + 1);
        Restore(2, saved_err);
        Restore(1, saved_out);
        if (ended < 0) return Fail("cannot run", argv[first + 1]);
    }
    if (WriteState(state, ended) < 0) return Fail("cannot write", state);
    return 0;
}
