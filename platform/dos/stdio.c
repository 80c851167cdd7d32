/* Streams over DOS file handles: open, read, write, close, and printf. */
#include <errno.h>
#include <stdio.h>
#include <string.h>

#include "dos.h"

#define MAX_FILES 8
#define CHUNK 0xF000u /* bytes per DOS call; with the offset below 16 it fits a segment */

struct dos_file {
    int handle; /* -1 when the slot is free */
    int text;   /* "\n" is written as "\r\n" */
};

/* These sit outside Files, so fopen cannot hand out their slots; the numbers 0, 1 and 2 are the
   handles DOS gives a program at its start. All three are text streams. */
static FILE Std[3] = {{0, 1}, {1, 1}, {2, 1}};
FILE *const stdin = &Std[0];
FILE *const stdout = &Std[1];
FILE *const stderr = &Std[2];

static FILE Files[MAX_FILES] = {{-1, 0}, {-1, 0}, {-1, 0}, {-1, 0},
                                {-1, 0}, {-1, 0}, {-1, 0}, {-1, 0}};

/* AH = function on `handle`, CX bytes at DS:DX; the count done, or -1. */
static long HandleCall(unsigned function, int handle, const void *buf, unsigned n) {
    /* Registers left at zero matter: dos_call replaces a zero ds or es with dos_psp() before the
       interrupt. */
    struct dos_regs r = {0};

    /* AH is the high byte of AX, so function 0x3F becomes 0x3F00 with AL zero. */
    r.eax = function << 8;
    r.ebx = (unsigned)handle;
    r.ecx = n;
    r.edx = dos_off(buf);
    r.ds = dos_seg(buf);
    return dos_call(&r);
}

/* Modes "r" and "w", each with or without "b". */
FILE *fopen(const char *name, const char *mode) {
    struct dos_regs r = {0};
    FILE *fp = NULL;
    long handle;
    int i;

    /* The slot found here stays free until its handle is stored below, so the early returns have
       nothing to undo. */
    for (i = 0; i < MAX_FILES && fp == NULL; i++)
        if (Files[i].handle < 0) fp = &Files[i];
    if (fp == NULL) {
        errno = EMFILE;
        return NULL;
    }
    /* "r", "w", "rb" and "wb" pass; "a" or "r+" ends here, before DOS could create or empty a
       file. */
    if ((mode[0] != 'r' && mode[0] != 'w') || (mode[1] != 0 && strcmp(mode + 1, "b") != 0)) {
        errno = EINVAL;
        return NULL;
    }
    /* AL = 0 opens for reading only. Create empties a file that already exists, and takes its
       attributes from CX, zero here for a normal file. */
    r.eax = mode[0] == 'r' ? 0x3D00 : 0x3C00; /* open for reading, or create */
    r.edx = dos_off(name);
    r.ds = dos_seg(name);
    handle = dos_call(&r);
    if (handle < 0) return NULL;
    fp->handle = (int)handle;
    fp->text = mode[1] != 'b';
    return fp;
}

int fclose(FILE *fp) {
    struct dos_regs r = {0};
    long done;

    r.eax = 0x3E00;
    r.ebx = (unsigned)fp->handle;
    done = dos_call(&r);
    /* A slot in Files becomes free even if DOS reports an error; the standard streams lie outside
       that range and keep their handle numbers. */
    if (fp >= Files && fp < Files + MAX_FILES) fp->handle = -1;
    return done < 0 ? EOF : 0;
}

/* Binary reads: a text stream is read as it is. */
size_t fread(void *buf, size_t size, size_t count, FILE *fp) {
    unsigned char *p = (unsigned char *)buf;
    size_t total, done = 0;
    long got;

    if (size == 0 || count == 0) return 0;
    /* Limits the product below to 32 bits; the caller then simply sees a short count. */
    if (count > 0xFFFFFFFFu / size) count = 0xFFFFFFFFu / size;
    total = size * count;
    /* A request for 100000 bytes is split into reads of 61440 and 38560. A short read ends the
       loop: it means the end of a file, or a finished line on the console, where another call
       would wait for more typing. */
    while (done < total) {
        size_t want = total - done > CHUNK ? CHUNK : total - done;

        got = HandleCall(0x3F, fp->handle, p + done, want);
        if (got <= 0) break;
        done += (size_t)got;
        if ((size_t)got < want) break;
    }
    /* Only whole items count: 10 bytes read with size 4 give 2, though the last 2 bytes are in buf
       as well. */
    return done / size;
}

/* Writes all n bytes or returns -1 with errno set. With n at 0 it makes no DOS call, which matters
   because a DOS write of zero bytes cuts the file off at the current position; fwrite does pass 0,
   for instance between two newlines in a row. */
static int WriteAll(FILE *fp, const unsigned char *p, size_t n) {
    while (n > 0) {
        size_t want = n > CHUNK ? CHUNK : n;
        long put = HandleCall(0x40, fp->handle, p, want);

        if (put < 0) return -1;
        /* DOS reports a full disk as a short count without the carry flag, so dos_call has set no
           errno for it. */
        if ((size_t)put < want) {
            errno = ENOSPC;
            return -1;
        }
        p += want;
        n -= want;
    }
    return 0;
}

size_t fwrite(const void *buf, size_t size, size_t count, FILE *fp) {
    const unsigned char *p = (const unsigned char *)buf;
    size_t total, start = 0, i;

    if (size == 0 || count == 0) return 0;
    if (count > 0xFFFFFFFFu / size) {
        errno = EINVAL;
        return 0;
    }
    total = size * count;
    if (!fp->text) return WriteAll(fp, p, total) < 0 ? 0 : count;
    /* Each run before a newline goes out as it is, then "\r\n" in place of the newline. For
       "ab\ncd" that is "ab", "\r\n" with start moved to 3, and "cd" after the loop. On failure
       start counts the input bytes of the finished lines, without the added '\r'. */
    for (i = 0; i < total; i++) {
        if (p[i] != '\n') continue;
        if (WriteAll(fp, p + start, i - start) < 0 ||
            WriteAll(fp, (const unsigned char *)"\r\n", 2) < 0)
            return start / size;
        start = i + 1;
    }
    if (WriteAll(fp, p + start, total - start) < 0) return start / size;
    return count;
}

int fputc(int c, FILE *fp) {
    unsigned char byte = (unsigned char)c;

    /* Returning the unsigned byte keeps 0xFF (255) apart from EOF. */
    return fwrite(&byte, 1, 1, fp) == 1 ? byte : EOF;
}

int fputs(const char *s, FILE *fp) {
    size_t n = strlen(s);

    /* An empty string succeeds: fwrite returns 0, which equals n. */
    return fwrite(s, 1, n, fp) == n ? 0 : EOF;
}

/* printf's output, gathered so that a line goes to DOS in one call. */
struct Sink {
    FILE *fp;
    unsigned char buf[128];
    unsigned used;
    /* Characters put so far, before fwrite turns "\n" into two bytes; this is what vfprintf
       returns. */
    int count;
    int failed;
};

static void Flush(struct Sink *s) {
    /* A failure is remembered until vfprintf ends. The buffer is emptied even then, so that Put
       has room again. */
    if (s->used > 0 && fwrite(s->buf, 1, s->used, s->fp) != s->used) s->failed = 1;
    s->used = 0;
}

static void Put(struct Sink *s, char c) {
    if (s->used == sizeof s->buf) Flush(s);
    s->buf[s->used++] = (unsigned char)c;
    s->count++;
}

static void PutPadded(struct Sink *s, const char *text, unsigned n, unsigned width, int left,
                      char pad) {
    unsigned i;

    /* With zero padding the sign must come before the zeros: "-5" in width 4 puts '-', leaves n at
       1 and width at 3, then adds two zeros and the 5, giving "-005". */
    if (!left && pad == '0' && n > 0 && (text[0] == '-' || text[0] == '+')) {
        Put(s, *text++);
        n--;
        width = width > 0 ? width - 1 : 0;
    }
    /* Counting starts at n, so text longer than the width gets no padding and is not cut. */
    for (i = n; !left && i < width; i++) Put(s, pad);
    for (i = 0; i < n; i++) Put(s, text[i]);
    for (i = n; left && i < width; i++) Put(s, ' ');
}

/* Conversions %d %i %u %x %X %c %s %p %%, flags '-' and '0', a width, an
   optional 'l' (int and long are both 32 bits). */
int vfprintf(FILE *fp, const char *format, va_list ap) {
    struct Sink s;
    /* The longest number is 11 characters: ten decimal digits of a 32-bit value and a minus sign. */
    char digits[12];

    s.fp = fp;
    s.used = 0;
    s.count = 0;
    s.failed = 0;
    for (; *format != 0; format++) {
        unsigned width = 0, n = 0, base = 10;
        int left = 0, negative = 0, upper = 0;
        char pad = ' ';
        unsigned long v;
        const char *text;

        if (*format != '%') {
            Put(&s, *format);
            continue;
        }
        /* Takes the flags in any order and number. Leading zeros end here, so the width that
           follows starts with a digit from 1 to 9. */
        for (format++; *format == '-' || *format == '0'; format++)
            if (*format == '-')
                left = 1;
            else
                pad = '0';
        while (*format >= '0' && *format <= '9') width = width * 10 + (unsigned)(*format++ - '0');
        if (*format == 'l') format++;
        switch (*format) {
            case 'c':
                digits[0] = (char)va_arg(ap, int);
                PutPadded(&s, digits, 1, width, left, ' ');
                continue;
            case 's':
                text = va_arg(ap, const char *);
                if (text == NULL) text = "(null)";
                PutPadded(&s, text, strlen(text), width, left, ' ');
                continue;
            case 'd':
            case 'i': {
                long x = va_arg(ap, long);

                negative = x < 0;
                /* Subtracting as unsigned also works for -2147483648, whose positive value does
                   not fit a long. */
                v = negative ? 0ul - (unsigned long)x : (unsigned long)x;
                break;
            }
            case 'X':
                upper = 1;
                /* fall through */
            case 'x':
            case 'p':
                base = 16;
                /* fall through */
            case 'u':
                v = va_arg(ap, unsigned long);
                break;
            case 0:
                /* The format ended inside a conversion. Stepping back lets the loop's format++
                   land on the final zero again instead of passing it. */
                format--;
                continue;
            default:
                /* Serves "%%" and also unknown letters, which are printed without taking an
                   argument. */
                Put(&s, *format);
                continue;
        }
        /* Digits are stored from the end of the array backwards, the lowest first: 255 in base 16
           fills digits[11] and digits[10], so n is 2 and the text starts at digits + 10. Testing
           after the first round makes 0 print as "0". */
        do {
            unsigned d = (unsigned)(v % base);

            digits[sizeof digits - 1 - n++] =
                (char)(d < 10 ? '0' + d : (upper ? 'A' : 'a') + d - 10);
            v /= base;
        } while (v != 0);
        if (negative) digits[sizeof digits - 1 - n++] = '-';
        PutPadded(&s, digits + sizeof digits - n, n, width, left, left ? ' ' : pad);
    }
    Flush(&s);
    return s.failed ? -1 : s.count;
}

int fprintf(FILE *fp, const char *format, ...) {
    va_list ap;
    int n;

    va_start(ap, format);
    n = vfprintf(fp, format, ap);
    va_end(ap);
    return n;
}

int printf(const char *format, ...) {
    va_list ap;
    int n;

    va_start(ap, format);
    n = vfprintf(stdout, format, ap);
    va_end(ap);
    return n;
}
