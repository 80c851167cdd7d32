/* EmberOut: burns a picture away.  Shows the picture's pixels through the
   fire palette and runs one propagation step a frame, for the number of
   frames on the command line (TimeFade, plus two). */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "fire.h"
#include "vga.h"

#define PIC_SIZE 64000 /* one mode 13h screen */
#define PIC_HEAD 896   /* header and palette, skipped */

UBYTE *PicBuf;
UBYTE *Screen = pc_linear_ptr(0xA0000);

/* Reads the picture's pixels into PicBuf; the header and palette are read
   first and then overwritten. */
void LoadPic(char *name)
{
    FILE *fp = fopen(name, "rb");

    if (fp == NULL) {
        fputs("Can't open pic file!\n", stderr);
        exit(1);
    }
    fread(PicBuf, 1, PIC_HEAD, fp);
    fread(PicBuf, 1, PIC_SIZE, fp);
    fclose(fp);
}

/* Decimal text to a signed 32-bit number: leading blanks, one optional
   sign, digits up to the first non-digit, 0 when there are none.  Numbers
   outside the 32-bit range wrap modulo 2^32 instead of overflowing. */
LONG ReadNum(char *s)
{
    ULONG n = 0;
    int neg = 0;

    while (*s == ' ' || (*s >= 9 && *s <= 13))
        s++;
    if (*s == '-')
        neg = 1;
    if (*s == '+' || *s == '-')
        s++;
    while (*s >= '0' && *s <= '9')
        n = n * 10 + (ULONG)(*s++ - '0');
    if (neg)
        n = 0 - n;
    if (n > 0x7FFFFFFFu)
        return -(LONG)(0xFFFFFFFFu - n) - 1;
    return (LONG)n;
}

/* Waits only until a retrace is in progress, not for a new one to begin. */
void WaitRetrace(void)
{
    while (!(inp(INPUT_STATUS) & VRETRACE))
        ;
}

int main(int argc, char *argv[])
{
    LONG count;
    ULONG frame = 0; /* wide enough for count + 2 frames at the top count */
    int done = 0;

    FireBuf = AllocFire();
    if (argc < 3) {
        fputs(" Usage: EmberOut Pic.img TimeFade(vbl/...)\n", stdout);
        return 1;
    }
    count = ReadNum(argv[2]);
    PicBuf = (UBYTE *)calloc(PIC_SIZE, 1);
    if (FireBuf == NULL || PicBuf == NULL) {
        fputs("malloc error!\n", stderr);
        return 1;
    }
    LoadPic(argv[1]);

    MakeFirePal();
    SetPalette(FirePal);
    ClearFire();
    memcpy(Screen, FireBuf, PIC_SIZE);
    memcpy(FireBuf, PicBuf, PIC_SIZE);
    memcpy(Screen, PicBuf, PIC_SIZE);

    while (!done) {
        if (count < 0 || frame > (ULONG)count)
            done = 1;
        frame++;
        WaitRetrace();
        FireStep();
        memcpy(Screen, FireBuf, PIC_SIZE);
    }
    return 0;
}
