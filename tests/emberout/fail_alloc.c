/* Preloaded into a program under test: malloc and calloc refuse blocks of
   the one size named by FAIL_ALLOC_SIZE, so that a program's out-of-memory
   path can be run on a machine with memory to spare. */
#include <stdlib.h>

void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);

static int refused(size_t size) {
    const char *name = getenv("FAIL_ALLOC_SIZE");

    return name != NULL && size == strtoul(name, NULL, 10);
}

void *malloc(size_t size) { return refused(size) ? NULL : __libc_malloc(size); }

void *calloc(size_t count, size_t size) {
    return refused(count * size) ? NULL : __libc_calloc(count, size);
}
