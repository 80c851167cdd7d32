/*
 * Key probe: the keyboard BIOS, the controller's ports, the BIOS data area
 * and the DOS services, as a program of the era reaches them.
 *
 *   KEYPROBE         one line for each observation, "name: values", with no
 *                    key typed, then keys put in by int 16h AH=05h, then
 *                    DOS's output functions: the same source on the virtual
 *                    adapter and on a PC, the two outputs compared line by
 *                    line
 *   KEYPROBE watch   mode 13h, a square the arrows move and letters colour;
 *                    one line for each retrace a key came in, until Esc;
 *                    then the tick count and the time; ends by int 21h
 *                    AH=4Ch with status 7
 *   KEYPROBE wait    waits for one key through int 16h AH=00h
 *   KEYPROBE call N AH      int N with AH (hex)
 *   KEYPROBE peek SEG OFF   a byte through pc_real_ptr (hex)
 */
#include <stdio.h>
#include <string.h>

#include "pc.h"
#include "vga.h"

static struct pc_regs Regs;

static void Call(unsigned char number, unsigned short ax, unsigned short cx) {
    Regs.ax = ax;
    Regs.bx = 0;
    Regs.cx = cx;
    Regs.dx = 0;
    Regs.si = 0;
    Regs.di = 0;
    Regs.ds = 0;
    Regs.es = 0;
    pc_interrupt(number, &Regs);
}

static unsigned short BdaWord(unsigned short offset) {
    unsigned char *p = pc_real_ptr(0x40, offset);

    return (unsigned short)(p[0] | p[1] << 8);
}

static void Peek(const char *name, unsigned short ax) {
    Call(0x16, ax, 0);
    if (Regs.flags & PC_ZERO_FLAG)
        printf("%s: none, ax=%04X\n", name, Regs.ax);
    else
        printf("%s: ax=%04X\n", name, Regs.ax);
}

static void Take(const char *name, unsigned short ax) {
    Call(0x16, ax, 0);
    printf("%s: ax=%04X\n", name, Regs.ax);
}

static void Stuff(unsigned short word) {
    Call(0x16, 0x0500, word);
    printf("stuff %04X: ax=%04X\n", word, Regs.ax);
}

/* Head and tail as distances into the ring: DOS itself has taken keys
   before the probe runs, so where the ring starts differs from PC to PC. */
static void Ring(const char *name) {
    unsigned short head = BdaWord(0x1A), tail = BdaWord(0x1C);

    printf("%s: keys=%d head in ring=%d\n", name, ((tail - head + 32) % 32) / 2,
           head >= 0x1E && head < 0x3E && head % 2 == 0);
}

static void DosString(const char *text) {
    unsigned short segment = pc_transfer_segment();

    memcpy(pc_real_ptr(segment, 0), text, strlen(text) + 1);
    Regs.ax = 0x0900;
    Regs.dx = 0;
    Regs.ds = segment;
    pc_interrupt(0x21, &Regs);
}

static int Probe(void) {
    int i;
    unsigned char *bda = pc_real_ptr(0x40, 0);

    printf("bda video: mode=%02X columns=%d rows=%d\n", bda[0x49], BdaWord(0x4A), bda[0x84] + 1);
    Mode(0x13);
    printf("bda video 13h: mode=%02X columns=%d rows=%d\n", bda[0x49], BdaWord(0x4A),
           bda[0x84] + 1);
    Mode(0x03);
    printf("bda ring bounds: %04X %04X\n", BdaWord(0x80), BdaWord(0x82));
    Ring("empty ring");
    printf("port 64: %02X\n", inp(0x64));
    printf("port 60: %02X\n", inp(0x60));
    Peek("int 16h 01h empty", 0x0100);
    Peek("int 16h 11h empty", 0x1100);
    Call(0x16, 0x0200, 0);
    printf("int 16h 02h: ax=%04X\n", Regs.ax);
    Call(0x1A, 0x0000, 0);
    printf("int 1Ah 00h: ax=%04X\n", Regs.ax);

    Stuff(0x1E61);
    Stuff(0x8500);
    Stuff(0x48E0);
    Stuff(0x011B);
    Stuff(0x3920);
    Ring("ring of five");
    Peek("int 16h 01h", 0x0100);
    Take("int 16h 00h", 0x0000);
    Peek("int 16h 01h past F11", 0x0100);
    Ring("F11 dropped");
    Take("int 16h 00h arrow", 0x0000);
    Peek("int 16h 11h", 0x1100);
    Take("int 16h 10h", 0x1000);
    Take("int 16h 10h space", 0x1000);
    Peek("int 16h 11h drained", 0x1100);

    Stuff(0x8600);
    Stuff(0x50E0);
    Take("int 16h 10h F12", 0x1000);
    Take("int 16h 10h arrow", 0x1000);

    for (i = 0; i < 15; i++) {
        Call(0x16, 0x0500, 0x1E61);
        if (Regs.ax & 0xFF) printf("stuff %d: refused\n", i);
    }
    Stuff(0x3062);
    Ring("full ring");
    *(unsigned short *)pc_real_ptr(0x40, 0x1A) = BdaWord(0x1C);
    Peek("after a flush", 0x0100);

    DosString("int 21h 09h: written$ (not this)");
    printf(", ax=%04X\n", Regs.ax);
    Regs.ax = 0x0200;
    Regs.dx = 'x';
    pc_interrupt(0x21, &Regs);
    printf(" from int 21h 02h, ax=%04X\n", Regs.ax);
    return 0;
}

static void Square(int x, int y, unsigned char colour) {
    unsigned char *screen = pc_real_ptr(0xA000, 0);
    int i, j;

    for (j = 0; j < 10; j++)
        for (i = 0; i < 10; i++) screen[(y + j) * 320 + x + i] = colour;
}

static int Watch(void) {
    int frame = 0, x = 155, y = 95, done = 0;
    unsigned char colour = 15;
    unsigned char *ticks = pc_real_ptr(0x40, 0x6C);

    Mode(0x13);
    Square(x, y, colour);
    while (!done) {
        VSync();
        frame++;
        if (inp(0x64) & 1) {
            int code = inp(0x60);

            printf("frame %d: port 60h %02X", frame, code);
            Call(0x16, 0x1100, 0);
            if (!(Regs.flags & PC_ZERO_FLAG)) {
                Call(0x16, 0x1000, 0);
                printf(", key %04X", Regs.ax);
                Square(x, y, 0);
                switch (Regs.ax >> 8) {
                    case 0x48:
                        y -= 10;
                        break;
                    case 0x50:
                        y += 10;
                        break;
                    case 0x4B:
                        x -= 10;
                        break;
                    case 0x4D:
                        x += 10;
                        break;
                    case 0x01:
                        done = 1;
                        break;
                    default:
                        colour = (unsigned char)(Regs.ax & 0x0F) + 32;
                        break;
                }
                Square(x, y, colour);
            }
            printf("\n");
        }
    }
    Call(0x1A, 0x0000, 0);
    printf("ticks %lu, int 1Ah %04X%04X\n",
           (unsigned long)ticks[0] | (unsigned long)ticks[1] << 8 | (unsigned long)ticks[2] << 16,
           Regs.cx, Regs.dx);
    Call(0x21, 0x2C00, 0);
    printf("time %02d:%02d:%02d.%02d\n", Regs.cx >> 8, Regs.cx & 0xFF, Regs.dx >> 8,
           Regs.dx & 0xFF);
    DosString("ended on Esc$ (not this)");
    Regs.ax = 0x0200;
    Regs.dx = '\n';
    pc_interrupt(0x21, &Regs);
    Call(0x21, 0x4C07, 0);
    return 1;
}

static unsigned short Hex(const char *text) {
    unsigned short value = 0;

    for (; *text; text++)
        value =
            (unsigned short)(value * 16 + (*text <= '9' ? *text - '0' : (*text | 0x20) - 'a' + 10));
    return value;
}

int main(int argc, char *argv[]) {
    if (argc == 1) return Probe();
    if (argc == 2 && strcmp(argv[1], "watch") == 0) return Watch();
    if (argc == 2 && strcmp(argv[1], "wait") == 0) {
        Take("key", 0x0000);
        return 0;
    }
    if (argc == 4 && strcmp(argv[1], "call") == 0) {
        Call((unsigned char)Hex(argv[2]), (unsigned short)(Hex(argv[3]) << 8), 0);
        return 0;
    }
    if (argc == 4 && strcmp(argv[1], "peek") == 0) {
        printf("%02X\n", *pc_real_ptr(Hex(argv[2]), Hex(argv[3])));
        return 0;
    }
    fputs("usage: KEYPROBE [watch | wait | call N AH | peek SEG OFF]\n", stderr);
    return 2;
}
