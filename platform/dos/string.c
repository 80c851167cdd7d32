/* The memory and string functions.  The string instructions carry the
   address-size prefix so that they use ESI, EDI and ECX: pointers here are
   32-bit offsets. */
#include <errno.h>
#include <string.h>

void *memcpy(void *dst, const void *src, size_t n) {
    void *d = dst;
    /* For n = 11 this is two 4-byte moves and then 3 single bytes. */
    size_t words = n >> 2, rest = n & 3;

    /* The first rep leaves ECX at 0, so it is loaded with the remaining bytes before the second.
       The copy must run upwards, since memmove relies on that when dst lies below src. */
    __asm__ volatile("addr32 rep movsl\n\tmovl %3, %%ecx\n\taddr32 rep movsb"
                     : "+D"(d), "+S"(src), "+c"(words)
                     : "r"(rest)
                     : "memory");
    return dst;
}

void *memmove(void *dst, const void *src, size_t n) {
    unsigned char *d = (unsigned char *)dst;
    const unsigned char *s = (const unsigned char *)src;

    /* An upward copy is right unless dst starts inside the source. There it would overwrite bytes
       not yet read, so the loop below goes from the last byte down. */
    if (d <= s || d >= s + n) return memcpy(dst, src, n);
    while (n-- > 0) d[n] = s[n];
    return dst;
}

void *memset(void *dst, int c, size_t n) {
    void *d = dst;
    /* Repeats the low byte of c four times: 0x41 becomes 0x41414141, and -1 becomes 0xFFFFFFFF. */
    unsigned long fill = (unsigned char)c * 0x01010101ul;
    size_t words = n >> 2, rest = n & 3;

    __asm__ volatile("addr32 rep stosl\n\tmovl %3, %%ecx\n\taddr32 rep stosb"
                     : "+D"(d), "+c"(words)
                     : "a"(fill), "r"(rest)
                     : "memory");
    return dst;
}

int memcmp(const void *a, const void *b, size_t n) {
    /* Bytes compare as unsigned, so 0x80 ranks above 0x7F. */
    const unsigned char *p = (const unsigned char *)a, *q = (const unsigned char *)b;

    for (; n > 0; n--, p++, q++)
        if (*p != *q) return *p - *q;
    return 0;
}

size_t strlen(const char *s) {
    size_t n = 0;

    while (s[n] != 0) n++;
    return n;
}

int strcmp(const char *a, const char *b) {
    while (*a != 0 && *a == *b) a++, b++;
    /* Where one string ends first, its zero decides: "ab" against "abc" gives 0 - 'c', a negative
       result. */
    return (unsigned char)*a - (unsigned char)*b;
}

/* Returns string literals, which callers must not write to. Each errno value that dos_set_errno
   stores has a case here; a new one added there needs its text too. */
char *strerror(int number) {
    switch (number) {
        case 0:
            return (char *)"Success";
        case ENOENT:
            return (char *)"No such file or directory";
        case EIO:
            return (char *)"Input/output error";
        case EBADF:
            return (char *)"Bad file descriptor";
        case ENOMEM:
            return (char *)"Cannot allocate memory";
        case EACCES:
            return (char *)"Permission denied";
        case EEXIST:
            return (char *)"File exists";
        case EXDEV:
            return (char *)"Invalid cross-device link";
        case ENODEV:
            return (char *)"No such device";
        case EINVAL:
            return (char *)"Invalid argument";
        case EMFILE:
            return (char *)"Too many open files";
        case ENOSPC:
            return (char *)"No space left on device";
    }
    return (char *)"Unknown error";
}
