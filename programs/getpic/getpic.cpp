/*
 * getpic - fade a 256-colour picture in from black, hold it, fade it out.
 *
 *   getpic *.img fade_in wait fade_out exit_mode_3
 *
 * Every count is a number of vertical retraces.  The pixels go into video
 * memory once, under a black palette; from then on only the palette moves.
 * Built with GETPIC_BLANK the screen is cleared after the fade-out.
 */

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "vga.h"

#define PAL_SIZE 768
#define SCREEN_SIZE 64000
#define HEADER_SIZE 128
#define MAX_COUNT 32767

UBYTE *Video = pc_real_ptr(0xA000, 0);
UBYTE Pal[PAL_SIZE];

void InitBlackPal(void)
{
    UWORD i;

    for (i = 0; i < 256; i++)
        SetPal((UBYTE)i, 0, 0, 0);
}

void InitPal(void)
{
    UWORD i;

    for (i = 0; i < 256; i++)
        SetPal((UBYTE)i, Pal[i * 3] >> 2, Pal[i * 3 + 1] >> 2, Pal[i * 3 + 2] >> 2);
}

/* A file that cannot be opened leaves nothing to show: give the console
   back in text mode and say so there.  The message comes after the mode
   set, which clears the screen standard error may be writing to. */
void Getpic(STRPTR name)
{
    FILE *fp;
    int err;

    fp = fopen((char *)name, "rb");
    if (fp == NULL) {
        err = errno;
        Mode(3);
        fprintf(stderr, "getpic: can't open %s: %s\n", (char *)name, strerror(err));
        exit(1);
    }
    fread(Pal, 1, HEADER_SIZE, fp);
    fread(Pal, 1, PAL_SIZE, fp);
    fread(Video, 1, SCREEN_SIZE, fp);
    fclose(fp);
}

void WaitVBL(ULONG Time)
{
    ULONG i;

    for (i = 0; i < Time; i++)
        VSync();
}

/* Component x at step t of Time, in 32 bits so long fades do not wrap. */
static UBYTE Level(UBYTE x, UWORD t, ULONG Time)
{
    return (UBYTE)((ULONG)(x >> 2) * t / Time);
}

static void FadeStep(UWORD t, ULONG Time)
{
    UWORD i;

    for (i = 0; i < 256; i++)
        SetPal((UBYTE)i, Level(Pal[i * 3], t, Time), Level(Pal[i * 3 + 1], t, Time),
               Level(Pal[i * 3 + 2], t, Time));
    VSync();
}

void FadeIn(ULONG Time)
{
    UWORD t;

    for (t = 1; (ULONG)t <= Time; t++)
        FadeStep(t, Time);
}

void FadeOut(ULONG Time)
{
    UWORD t;

    for (t = (UWORD)Time; t != 0; t--)
        FadeStep(t, Time);
}

/* Decimal conversion as the C library's: leading white space, one optional
   sign, digits up to the first non-digit; wraps modulo 2^32 on overflow. */
static LONG GetLong(const char *s)
{
    ULONG v = 0;
    int neg = 0;

    while (*s == ' ' || (*s >= 9 && *s <= 13))
        s++;
    if (*s == '+' || *s == '-')
        neg = *s++ == '-';
    while (*s >= '0' && *s <= '9')
        v = v * 10 + (ULONG)(*s++ - '0');
    return (LONG)(neg ? 0u - v : v);
}

/* A count keeps the low 16 bits of the number, sign and all. */
static ULONG GetCount(const char *s)
{
    return (ULONG)(LONG)(WORD)GetLong(s);
}

/* Counts that arrive above 32767 came from negative or out-of-range numbers
   and would never end; refuse them before the display is touched. */
static void CheckCount(const char *s, const char *what)
{
    if (GetCount(s) > MAX_COUNT) {
        fprintf(stderr, "getpic: %s must be a number of retraces from 0 to %d, not '%s'\n", what,
                MAX_COUNT, s);
        exit(1);
    }
}

int main(int argc, char *argv[])
{
    if (argc < 6) {
        printf("Usage: getpic *.img fade_in wait fade_out exit_mode_3 (in VBL)\n");
        return 1;
    }
    CheckCount(argv[2], "fade_in");
    CheckCount(argv[3], "wait");
    CheckCount(argv[4], "fade_out");

    Mode(0x13);
    InitBlackPal();
    Getpic((STRPTR)argv[1]);
    FadeIn(GetCount(argv[2]));
    InitPal();
    WaitVBL(GetCount(argv[3]));
    FadeOut(GetCount(argv[4]));
#ifdef GETPIC_BLANK
    memset(Video, 0, SCREEN_SIZE);
#endif
    if ((WORD)GetLong(argv[5]) == 1)
        Mode(3);
    return 0;
}
