/* The DOS runtime's C library: memory and string functions. */
#ifndef _DOS_STRING_H
#define _DOS_STRING_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

void *memcpy(void *dst, const void *src, size_t n);
void *memmove(void *dst, const void *src, size_t n);
void *memset(void *dst, int c, size_t n);
int memcmp(const void *a, const void *b, size_t n);
size_t strlen(const char *s);
int strcmp(const char *a, const char *b);
char *strerror(int number);

#ifdef __cplusplus
}
#endif

#endif
