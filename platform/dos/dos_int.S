/*
 * void dos_int(int number, struct dos_regs *r)
 *
 * Issues software interrupt `number` with the registers in *r and stores
 * the registers and flags it returns there.  The number is written into the
 * interrupt instruction itself (real mode has no read-only code), and a
 * jump after the write empties the prefetch queue that may hold the old one.  The
 * caller's DS, ES, EBX, ESI, EDI and EBP are preserved, as the C calling
 * convention needs; the big-real-mode limits are set again afterwards.  Layout of struct dos_regs (dos.h): eax 0, ebx 4,
 * ecx 8, edx 12, esi 16, edi 20, ds 24, es 26, flags 28.
 */
        .code16
        .text
        .globl  dos_int
dos_int:
        pushl   %ebp
        movl    %esp, %ebp
        pushl   %ebx
        pushl   %esi
        pushl   %edi
        pushw   %ds
        pushw   %es
        movb    8(%ebp), %al
        movb    %al, %cs:.Lint+1
        jmp     .Lfetched
.Lfetched:
        movl    12(%ebp), %ebx
        movw    26(%ebx), %es
        movl    0(%ebx), %eax
        movl    8(%ebx), %ecx
        movl    12(%ebx), %edx
        movl    16(%ebx), %esi
        movl    20(%ebx), %edi
        pushw   24(%ebx)
        movl    4(%ebx), %ebx
        popw    %ds
.Lint:  .byte   0xCD, 0x21              /* int $number */
        pushfw
        calll   dos_big_limits
        movl    %esp, %ebp              /* a BIOS may not keep BP */
        addl    $18, %ebp
        pushl   %ebx
        movl    12(%ebp), %ebx
        movl    %eax, %ss:0(%ebx)
        popl    %eax
        movl    %eax, %ss:4(%ebx)
        movl    %ecx, %ss:8(%ebx)
        movl    %edx, %ss:12(%ebx)
        movl    %esi, %ss:16(%ebx)
        movl    %edi, %ss:20(%ebx)
        movw    %ds, %ss:24(%ebx)
        movw    %es, %ss:26(%ebx)
        popw    %ax
        movw    %ax, %ss:28(%ebx)
        popw    %es
        popw    %ds
        popl    %edi
        popl    %esi
        popl    %ebx
        popl    %ebp
        retl
