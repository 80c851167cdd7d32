/* The DOS runtime's C library: memory from the program's DOS block (kept
   until the program ends), exit. */
#ifndef _DOS_STDLIB_H
#define _DOS_STDLIB_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#define EXIT_SUCCESS 0
#define EXIT_FAILURE 1

void *malloc(size_t size);
void *calloc(size_t count, size_t size);
__attribute__((noreturn)) void exit(int status);

#ifdef __cplusplus
}
#endif

#endif
