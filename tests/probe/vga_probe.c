/*
 * VGA probe: drives the DAC, the attribute controller, input status and the
 * video BIOS the way programs of the era do, and prints one line for each
 * observation, "name: values".  The same source runs on the virtual adapter
 * and on a PC; the two outputs are compared line by line.
 */
#include <stdio.h>

#include "pc.h"

#define PEL_MASK 0x3C6
#define DAC_READ 0x3C7
#define DAC_WRITE 0x3C8
#define DAC_DATA 0x3C9
#define ATTR 0x3C0
#define ATTR_READ 0x3C1
#define STATUS 0x3DA

/* Shared by all BIOS calls: Bios() fills it and the call's results replace the inputs. Mode() goes
   through it too, so results must be printed before the next call. */
static struct pc_regs Regs;

/* Sets the same fields on each call so that nothing left by the last one leaks in. ES is the
   transfer segment, so functions that take a buffer at ES:DX find it at offset dx, which the
   callers leave at 0. */
static void Bios(unsigned short ax, unsigned short bx, unsigned short cx, unsigned short dx) {
    Regs.ax = ax;
    Regs.bx = bx;
    Regs.cx = cx;
    Regs.dx = dx;
    Regs.si = 0;
    Regs.di = 0;
    Regs.ds = 0;
    Regs.es = pc_transfer_segment();
    pc_interrupt(0x10, &Regs);
}

static void Mode(unsigned short ax) { Bios(ax, 0, 0, 0); }

static void PrintRegs(const char *name) {
    printf("%s: ax=%04X bx=%04X cx=%04X dx=%04X\n", name, Regs.ax, Regs.bx, Regs.cx, Regs.dx);
}

static void SetEntry(int i, int r, int g, int b) {
    outp(DAC_WRITE, (unsigned char)i);
    outp(DAC_DATA, (unsigned char)r);
    outp(DAC_DATA, (unsigned char)g);
    outp(DAC_DATA, (unsigned char)b);
}

/* Moves the DAC index, so it disturbs the state that PrintDacState() shows. The reads go through
   variables because C does not fix the order in which call arguments are evaluated. */
static void PrintEntry(const char *name, int i) {
    int r, g, b;

    outp(DAC_READ, (unsigned char)i);
    r = inp(DAC_DATA);
    g = inp(DAC_DATA);
    b = inp(DAC_DATA);
    printf("%s: entry %d = %d %d %d\n", name, i, r, g, b);
}

static void PrintDacState(const char *name) {
    int state = inp(DAC_READ);
    int address = inp(DAC_WRITE);

    printf("%s: 3C7=%02X 3C8=%02X\n", name, state, address);
}

/* FNV-1a over the 768 DAC bytes, read back through the ports. */
static void PrintPaletteHash(const char *name) {
    unsigned long h = 2166136261ul;
    int i;

    outp(DAC_READ, 0);
    /* The index advances by itself after three reads, so one index write covers 256 entries. The
       mask keeps the hash the same whether unsigned long has 32 or 64 bits. */
    for (i = 0; i < 768; i++) h = ((h ^ inp(DAC_DATA)) * 16777619ul) & 0xFFFFFFFFul;
    printf("%s: %08lX\n", name, h);
}

/* Reading the status port resets the attribute flip-flop, so the next write to 3C0 is an index.
   Bit 20h keeps the picture on. The flip-flop is left expecting data, which is why accesses begin
   with a status read of their own. */
static int ReadAttr(int index) {
    inp(STATUS);
    outp(ATTR, (unsigned char)(index | 0x20));
    return inp(ATTR_READ);
}

/* The index normally goes out without bit 20h, since a VGA accepts palette writes only while that
   bit is clear; this blanks the picture until the last write sets it again. */
static void WriteAttr(int index, int value) {
    inp(STATUS);
    outp(ATTR, (unsigned char)index);
    outp(ATTR, (unsigned char)value);
    inp(STATUS);
    outp(ATTR, 0x20);
}

static void PrintAttrs(const char *name) {
    int i;

    printf("%s:", name);
    for (i = 0; i < 0x15; i++) printf(" %02X", ReadAttr(i));
    printf("\n");
}

static void ProbeDacPorts(void) {
    int i;

    Mode(0x13);
    PrintDacState("dac after mode 13h");
    Mode(0x03);
    PrintDacState("dac after mode 3");
    Mode(0x13);
    outp(DAC_READ, 40);
    PrintDacState("dac after read index 40");
    outp(DAC_READ, 255);
    PrintDacState("dac after read index 255");
    outp(DAC_READ, 40);
    inp(DAC_DATA);
    inp(DAC_DATA);
    inp(DAC_DATA);
    PrintDacState("dac after reading entry 40");
    outp(DAC_WRITE, 77);
    PrintDacState("dac after write index 77");

    /* Sets both indexes, then writes one triplet; the three entries printed are the places it
       could have landed. */
    outp(DAC_WRITE, 100);
    outp(DAC_READ, 30);
    outp(DAC_DATA, 1);
    outp(DAC_DATA, 2);
    outp(DAC_DATA, 3);
    PrintEntry("dac write after write 100 read 30", 30);
    PrintEntry("dac write after write 100 read 30", 31);
    PrintEntry("dac write after write 100 read 30", 100);

    /* One component of entry 12 is read and two are written. If reads and writes share a counter,
       50 and 51 complete that triplet as green and blue. */
    outp(DAC_READ, 12);
    printf("dac one counter: red of 12 = %d\n", inp(DAC_DATA));
    outp(DAC_DATA, 50);
    outp(DAC_DATA, 51);
    PrintEntry("dac one counter", 13);
    /* No index is set here: the byte goes to where reading entry 13 left the DAC, and stays a
       partial triplet. */
    outp(DAC_DATA, 52);
    PrintEntry("dac one counter, partial", 14);

    outp(DAC_WRITE, 5);
    outp(DAC_DATA, 9);
    outp(DAC_DATA, 10);
    PrintEntry("dac partial triplet", 5);
    outp(DAC_WRITE, 5);
    outp(DAC_DATA, 9);
    outp(DAC_DATA, 10);
    outp(DAC_DATA, 11);
    PrintEntry("dac whole triplet", 5);
    outp(DAC_WRITE, 6);
    outp(DAC_DATA, 9);
    SetEntry(8, 1, 2, 3);
    PrintEntry("dac partial triplet, new index", 6);
    PrintEntry("dac partial triplet, new index", 8);

    /* The DAC holds six bits, so 7F, 40 and FF become 63, 0 and 63. The next six bytes fill entry
       255 with 1 2 3 and, after the wrap, entry 0 with 4 5 6. */
    outp(DAC_WRITE, 254);
    outp(DAC_DATA, 0x7F);
    outp(DAC_DATA, 0x40);
    outp(DAC_DATA, 0xFF);
    for (i = 1; i <= 6; i++) outp(DAC_DATA, (unsigned char)i);
    PrintDacState("dac wrap");
    PrintEntry("dac six bits", 254);
    PrintEntry("dac wrap", 255);
    PrintEntry("dac wrap", 0);

    outp(PEL_MASK, 0x0F);
    printf("pel mask: %02X\n", inp(PEL_MASK));
    Mode(0x13);
    printf("pel mask after mode set: %02X\n", inp(PEL_MASK));
}

static void ProbeModes(void) {
    unsigned char *video = pc_real_ptr(0xA000, 0);
    unsigned char *text = pc_real_ptr(0xB800, 0);

    Mode(0x13);
    PrintPaletteHash("palette mode 13h");
    /* Marks two high entries before the mode change, so the prints below show whether mode 3
       reloads them. */
    SetEntry(100, 1, 2, 3);
    SetEntry(255, 4, 5, 6);
    Mode(0x03);
    PrintPaletteHash("palette mode 3");
    PrintEntry("mode 3 keeps", 20);
    PrintEntry("mode 3 keeps", 63);
    PrintEntry("mode 3 keeps", 100);
    PrintEntry("mode 3 keeps", 255);

    Bios(0x0F00, 0x1234, 0, 0);
    PrintRegs("mode 3 AH=0Fh");
    Mode(0x13);
    Bios(0x0F00, 0x1234, 0, 0);
    PrintRegs("mode 13h AH=0Fh");
    video[1234] = 0x5A;
    /* Bit 7 of the mode number asks the BIOS to keep video memory: 93h is mode 13h with that bit,
       and 83h below is mode 3. */
    Mode(0x93);
    Bios(0x0F00, 0, 0, 0);
    PrintRegs("mode 93h AH=0Fh");
    printf("mode 93h keeps memory: %02X\n", video[1234]);
    Mode(0x13);
    printf("mode 13h clears memory: %02X\n", video[1234]);
    Mode(0x03);
    text[0] = 'A';
    text[1] = 0x1E;
    Mode(0x83);
    Bios(0x0F00, 0, 0, 0);
    PrintRegs("mode 83h AH=0Fh");
    printf("mode 83h keeps text: %02X %02X\n", text[0], text[1]);
    Mode(0x03);
    printf("mode 3 clears text: %02X %02X\n", text[0], text[1]);
}

static void ProbeStatus(void) {
    unsigned long reads;
    int retrace = 0, retrace_drawing = 0, s;

    Mode(0x13);
    /* Stops after two reads with bit 3, the vertical retrace, set; both may fall in the same
       retrace. The cap ends the loop if none is seen. Bit 0 clear during a retrace would mean the
       picture is still being drawn. */
    for (reads = 0; reads < 200000ul && retrace < 2; reads++) {
        s = inp(STATUS);
        if (s & 8) {
            retrace++;
            if (!(s & 1)) retrace_drawing++;
        }
    }
    printf("status: retrace seen %s, retrace while drawing %d\n", retrace ? "yes" : "no",
           retrace_drawing);
}

static void ProbeDacBios(void) {
    unsigned char *buf = pc_real_ptr(pc_transfer_segment(), 0);
    int i;

    Mode(0x13);
    /* DH, CH and CL carry red, green and blue: 7F, FF and C1 are 63, 63 and 1 in six bits. BH is
       01 to show whether the high byte of the index matters. */
    Bios(0x1010, 0x0133, 0xFFC1, 0x7F00);
    PrintRegs("AX=1010h");
    PrintDacState("AX=1010h");
    PrintEntry("AX=1010h", 0x33);
    Bios(0x1015, 0x01FE, 0x1111, 0x2222);
    PrintRegs("AX=1015h");
    PrintDacState("AX=1015h");

    /* Four triplets from entry 254 run over the end to entry 1. Entry 255 gets 3D 3E 3F, or 61 62
       63; entry 1 gets 43 44 45, which six bits cut to 3 4 5. */
    for (i = 0; i < 12; i++) buf[i] = (unsigned char)(0x3A + i);
    Bios(0x1012, 254, 4, 0);
    PrintRegs("AX=1012h");
    PrintDacState("AX=1012h");
    PrintEntry("AX=1012h", 255);
    PrintEntry("AX=1012h", 1);

    /* EE prints as 238, which no six-bit colour can be. Three entries take nine bytes, so the
       tenth one printed shows whether the call wrote too far. */
    for (i = 0; i < 12; i++) buf[i] = 0xEE;
    Bios(0x1017, 255, 3, 0);
    PrintRegs("AX=1017h");
    PrintDacState("AX=1017h");
    printf("AX=1017h buffer:");
    for (i = 0; i < 10; i++) printf(" %d", buf[i]);
    printf("\n");
    buf[0] = 0xEE;
    Bios(0x1017, 10, 0, 0);
    printf("AX=1017h CX=0: %d\n", buf[0]);

    for (i = 0; i < 256; i++) SetEntry(i, (i * 7) & 63, (i * 13 + 5) & 63, (i * 29 + 11) & 63);
    Bios(0x101B, 0, 256, 0);
    PrintRegs("AX=101Bh");
    PrintDacState("AX=101Bh");
    PrintPaletteHash("AX=101Bh grey");
    PrintEntry("AX=101Bh grey", 1);
}

static void ProbeAttributeBios(void) {
    unsigned char *buf = pc_real_ptr(pc_transfer_segment(), 0);
    int i;

    Mode(0x03);
    PrintAttrs("attributes mode 3");
    Mode(0x13);
    PrintAttrs("attributes mode 13h");
    /* Runs one past the last register, 14h. BH starts as 55 so that an unanswered read can be told
       from a value. */
    for (i = 0x10; i < 0x16; i++) {
        Bios(0x1007, (unsigned short)(0x5500 | i), 0, 0);
        printf("AX=1007h BL=%02X: bx=%04X\n", i, Regs.bx);
    }
    Bios(0x1000, 0xFF03, 0, 0);
    Bios(0x1000, 0x3313, 0, 0);
    Bios(0x1000, 0x7715, 0, 0);
    Bios(0x1001, 0x2A00, 0, 0);
    PrintAttrs("AX=1000h/1001h");
    Bios(0x1008, 0x0055, 0, 0);
    PrintRegs("AX=1008h");
    /* Sixteen palette values and the overscan, 30 to 40. The read back below clears 18 bytes to EE
       first, one more than the table needs. */
    for (i = 0; i < 17; i++) buf[i] = (unsigned char)(0x30 + i);
    Bios(0x1002, 0, 0, 0);
    PrintAttrs("AX=1002h");
    for (i = 0; i < 18; i++) buf[i] = 0xEE;
    Bios(0x1009, 0, 0, 0);
    printf("AX=1009h buffer:");
    for (i = 0; i < 18; i++) printf(" %02X", buf[i]);
    printf("\n");

    Mode(0x03);
    Bios(0x1003, 0, 0, 0);
    printf("AX=1003h BL=0: mode control %02X\n", ReadAttr(0x10));
    Bios(0x1003, 1, 0, 0);
    printf("AX=1003h BL=1: mode control %02X\n", ReadAttr(0x10));
    {
        /* BL 0 selects the paging mode from BH and BL 1 a page, so the order matters: page 5 is
           chosen among sixteen, pages 2 and 7 among four. The last step has a BL that is neither. */
        static const unsigned short steps[] = {0x0100, 0x0501, 0x0000, 0x0201, 0x0701, 0x0102};

        for (i = 0; i < 6; i++) {
            Bios(0x1013, steps[i], 0, 0);
            Bios(0x101A, 0x5555, 0, 0);
            printf("AX=1013h BX=%04X: mode control %02X colour select %02X, AX=101Ah bx=%04X\n",
                   steps[i], ReadAttr(0x10), ReadAttr(0x14), Regs.bx);
        }
    }
}

static void ProbeDetection(void) {
    static const unsigned short unknown[] = {0x4F00, 0x1004, 0x10FF, 0x1018, 0x1019, 0x1A01};
    int i;

    Mode(0x13);
    Bios(0x1A00, 0x1234, 0, 0);
    PrintRegs("AX=1A00h");
    Bios(0x1200, 0x5510, 0x5555, 0x5555);
    PrintRegs("AH=12h BL=10h");
    Bios(0x1200, 0x0020, 0x5555, 0x5555);
    PrintRegs("AH=12h BL=20h");
    for (i = 0; i < 6; i++) {
        /* Distinct values in BX, CX and DX make any register the BIOS changes stand out. */
        Bios(unknown[i], 0x1234, 0x5678, 0x9ABC);
        printf("unknown AX=%04Xh: ax=%04X bx=%04X cx=%04X dx=%04X\n", unknown[i], Regs.ax, Regs.bx,
               Regs.cx, Regs.dx);
    }
    printf("pel mask after AX=1018h: %02X\n", inp(PEL_MASK));
}

static void ProbeAttributePorts(void) {
    Mode(0x13);
    inp(STATUS);
    outp(ATTR, 0x31);
    printf("attribute index read: %02X\n", inp(ATTR));
    outp(ATTR, 0x07);
    printf("attribute index after data: %02X\n", inp(ATTR));
    /* No status read comes first: the data write above has already returned the flip-flop to
       expecting an index. */
    outp(ATTR, 0x11);
    outp(ATTR, 0x09);
    printf("attribute second pair: overscan %02X\n", ReadAttr(0x11));
    /* If the status read did not reset the flip-flop, 31 would land as data in panning, register
       13h, rather than select overscan; hence both are printed. */
    inp(STATUS);
    outp(ATTR, 0x33);
    inp(STATUS);
    outp(ATTR, 0x31);
    outp(ATTR, 0x3C);
    printf("attribute status read resets: overscan %02X panning %02X\n", ReadAttr(0x11),
           ReadAttr(0x13));
    inp(STATUS);
    outp(ATTR, 0x11);
    outp(ATTR_READ, 0x0A);
    printf("attribute 3C1 write: overscan %02X\n", ReadAttr(0x11));
    WriteAttr(0x13, 0x3B);
    WriteAttr(0x12, 0x32);
    WriteAttr(0x03, 0xFF);
    WriteAttr(0x15, 0x77);
    printf("attribute bits: panning %02X plane enable %02X palette 3 %02X index 15h %02X\n",
           ReadAttr(0x13), ReadAttr(0x12), ReadAttr(0x03), ReadAttr(0x15));
    /* Both indexes carry bit 20h. Register 2 belongs to the palette, which that bit locks;
       register 10h does not. */
    WriteAttr(0x22, 0x2A);
    WriteAttr(0x30, 0x61);
    printf("attribute palette source set: palette 2 %02X mode control %02X\n", ReadAttr(0x02),
           ReadAttr(0x10));
    inp(STATUS);
    outp(ATTR, 0xC2);
    printf("attribute index bits: %02X\n", inp(ATTR));

    /* Where the BIOS leaves the flip-flop: the same two writes land
       differently after a write function and after a read. */
    {
        static const unsigned short calls[] = {0x1007, 0x1000, 0x0013, 0x0F00};
        int i;

        for (i = 0; i < 4; i++) {
            Mode(0x13);
            inp(STATUS);
            /* Leaves the flip-flop expecting data before the call. Overscan reads 2A afterwards if
               the BIOS left it expecting an index; otherwise 31 is taken as data and 2A as an
               index. */
            outp(ATTR, 0x31);
            Bios(calls[i], 0x0902, 0, 0);
            outp(ATTR, 0x31);
            outp(ATTR, 0x2A);
            printf("attribute flip-flop after AX=%04Xh: overscan %02X\n", calls[i], ReadAttr(0x11));
        }
    }
    inp(STATUS);
    outp(ATTR, 0x20);
}

/* The probes set a mode of their own first, but the order fixes the order of the output lines,
   which must match between the two machines. */
int main(void) {
    ProbeDacPorts();
    ProbeModes();
    ProbeStatus();
    ProbeDacBios();
    ProbeAttributeBios();
    ProbeDetection();
    ProbeAttributePorts();
    Mode(0x03);
    return 0;
}
