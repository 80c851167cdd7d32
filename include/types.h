/* Fixed-size integer names used by the programs. */
#ifndef TYPES_H
#define TYPES_H

typedef unsigned char UBYTE;
typedef unsigned short UWORD;
typedef unsigned int ULONG;
typedef signed char BYTE;
typedef short WORD;
typedef int LONG;
typedef UBYTE *STRPTR;

#endif
