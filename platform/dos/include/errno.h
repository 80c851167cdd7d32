/* The DOS runtime's C library: error numbers.  DOS error codes are mapped
   to these when a call fails. */
#ifndef _DOS_ERRNO_H
#define _DOS_ERRNO_H

#ifdef __cplusplus
extern "C" {
#endif

extern int errno;

#define ENOENT 2
#define EIO 5
#define EBADF 9
#define ENOMEM 12
#define EACCES 13
#define EEXIST 17
#define EXDEV 18
#define ENODEV 19
#define EINVAL 22
#define EMFILE 24
#define ENOSPC 28

#ifdef __cplusplus
}
#endif

#endif
