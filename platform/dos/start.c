/*
 * From the start-up to main and back to DOS: the heap, the constructors of
 * C++ globals, argc/argv from the command tail, errno from DOS error codes.
 */
#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include "dos.h"

#define MAX_ARGS 32
#define HEAP_START 0x10000ul /* the first byte past the program's segment */

int main(int argc, char *argv[]);

typedef void (*Constructor)(void);
extern Constructor __init_array_start[], __init_array_end[];

int errno;

static char *Args[MAX_ARGS + 1];
static char ArgText[128];
static char ProgramName[80];
static unsigned long HeapNext, HeapEnd;

long dos_call(struct dos_regs *r) {
    if (r->ds == 0) r->ds = dos_psp();
    if (r->es == 0) r->es = dos_psp();
    dos_int(0x21, r);
    if (r->flags & DOS_CARRY) {
        dos_set_errno((unsigned short)r->eax);
        return -1;
    }
    return (long)(r->eax & 0xFFFF);
}

void dos_set_errno(unsigned code) {
    switch (code) {
        case 2:  /* file not found */
        case 3:  /* path not found */
        case 15: /* invalid drive */
        case 18: /* no more files */
            errno = ENOENT;
            break;
        case 4:
            errno = EMFILE;
            break;
        case 5:  /* access denied */
        case 12: /* invalid access code */
            errno = EACCES;
            break;
        case 6:
            errno = EBADF;
            break;
        case 7: /* memory control blocks destroyed */
        case 8:
            errno = ENOMEM;
            break;
        case 17:
            errno = EXDEV;
            break;
        case 80:
            errno = EEXIST;
            break;
        default:
            errno = code == 1 ? EINVAL : EIO;
    }
}

/* One byte of real-mode memory outside the program's segment. */
static unsigned char FarByte(unsigned short seg, unsigned short off) {
    unsigned char value;

    __asm__ volatile("movw %w1, %%fs\n\tmovb %%fs:(%2), %0"
                     : "=q"(value)
                     : "r"(seg), "r"((unsigned long)off));
    return value;
}

/* DOS 3 and later put the program's path after the environment strings. */
static void ReadProgramName(void) {
    unsigned short env = *(volatile unsigned short *)0x2C;
    unsigned short off = 0;
    unsigned i;

    if (env == 0) return;
    while (off < 0x7FF0 && (FarByte(env, off) != 0 || FarByte(env, off + 1) != 0)) off++;
    off += 4; /* the two zeros and the count of strings that follow */
    for (i = 0; i + 1 < sizeof ProgramName && FarByte(env, off + i) != 0; i++)
        ProgramName[i] = (char)FarByte(env, off + i);
}

/* Words of the command tail, split at blanks; "..." keeps blanks inside. */
static int SplitArgs(void) {
    const volatile unsigned char *tail = (const volatile unsigned char *)0x80;
    unsigned length = tail[0] > 126 ? 126 : tail[0];
    unsigned i = 0, out = 0;
    int argc = 1;

    Args[0] = ProgramName;
    for (;;) {
        while (i < length && (tail[1 + i] == ' ' || tail[1 + i] == '\t')) i++;
        if (i >= length || tail[1 + i] == '\r' || argc == MAX_ARGS) break;
        Args[argc++] = &ArgText[out];
        while (i < length && tail[1 + i] != '\r' && tail[1 + i] != ' ' && tail[1 + i] != '\t') {
            if (tail[1 + i] == '"') {
                for (i++; i < length && tail[1 + i] != '"' && tail[1 + i] != '\r'; i++)
                    ArgText[out++] = (char)tail[1 + i];
                if (i < length && tail[1 + i] == '"') i++;
            } else {
                ArgText[out++] = (char)tail[1 + i++];
            }
        }
        ArgText[out++] = 0;
    }
    Args[argc] = 0;
    return argc;
}

void *malloc(size_t size) {
    unsigned long block = HeapNext;

    if (size > HeapEnd - HeapNext) return NULL;
    HeapNext += (size + 15) & ~15ul;
    if (HeapNext > HeapEnd) HeapNext = HeapEnd;
    return (void *)block;
}

void *calloc(size_t count, size_t size) {
    void *p;

    if (size != 0 && count > 0xFFFFFFFFu / size) return NULL;
    p = malloc(count * size);
    if (p != NULL) memset(p, 0, count * size);
    return p;
}

void exit(int status) {
    struct dos_regs r = {0};

    r.eax = 0x4C00 | (status & 0xFF);
    dos_call(&r);
    for (;;)
        ;
}

/* Called by the start-up; never returns. */
void dos_start(void) {
    unsigned long top = (unsigned long)*(volatile unsigned short *)0x02 * 16;
    Constructor *c;

    /* The heap is the rest of the memory block DOS gave the program. */
    HeapNext = HeapEnd = HEAP_START;
    if (top > dos_base + HEAP_START) HeapEnd = top - dos_base;
    ReadProgramName();
    for (c = __init_array_start; c < __init_array_end; c++) (*c)();
    exit(main(SplitArgs(), Args));
}
