/* The DOS runtime's C library: sizes and the null pointer. */
#ifndef _DOS_STDDEF_H
#define _DOS_STDDEF_H

typedef unsigned int size_t;
typedef int ptrdiff_t;

#ifndef NULL
#ifdef __cplusplus
#define NULL __null
#else
#define NULL ((void *)0)
#endif
#endif

#endif
