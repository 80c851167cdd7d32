/* The DOS runtime's C library: files and formatted output over DOS handles.
   Streams are unbuffered; a stream opened without "b" (and the standard
   streams) writes "\n" as "\r\n", as DOS text files have it. */
#ifndef _DOS_STDIO_H
#define _DOS_STDIO_H

#include <stdarg.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct dos_file FILE;

extern FILE *const stdin;
extern FILE *const stdout;
extern FILE *const stderr;

#define EOF (-1)

FILE *fopen(const char *name, const char *mode);
int fclose(FILE *fp);
size_t fread(void *buf, size_t size, size_t count, FILE *fp);
size_t fwrite(const void *buf, size_t size, size_t count, FILE *fp);
int fputc(int c, FILE *fp);
int fputs(const char *s, FILE *fp);
int printf(const char *format, ...) __attribute__((format(printf, 1, 2)));
int fprintf(FILE *fp, const char *format, ...) __attribute__((format(printf, 2, 3)));
int vfprintf(FILE *fp, const char *format, va_list ap);

#ifdef __cplusplus
}
#endif

#endif
