/*
 * Start-up of a DOS .COM program built from 32-bit C.  DOS enters at
 * CS:0100 with CS = DS = ES = SS = the PSP segment.  The code checks for a
 * 386 in real mode, then gives DS, ES, FS and GS 4 GiB limits ("big real
 * mode") so that 32-bit offsets from the PSP base reach the whole first
 * megabyte, clears the BSS and hands over to dos_start with the stack in
 * the top of the program's 64 KiB segment.
 */
        .code16
        .section .text.start, "ax"
        .globl  _start
_start:
        /* DOS puts SP at FFFE even when the memory block is smaller: keep
           the stack inside the block (8086 code up to the CPU check). */
        mov     0x02, %ax               /* PSP: the segment past the block */
        mov     %cs, %bx
        sub     %bx, %ax
        cmp     $0x1000, %ax
        jae     .Lstack_ok
        mov     $4, %cl
        shl     %cl, %ax
        cli
        mov     %ax, %sp
        sti
.Lstack_ok:
        /* 8086 and 80186: FLAGS bits 12-15 always read as 1. */
        pushf
        pop     %ax
        mov     %ax, %cx
        and     $0x0fff, %ax
        push    %ax
        popf
        pushf
        pop     %ax
        and     $0xf000, %ax
        cmp     $0xf000, %ax
        je      .Lno386
        /* 80286 in real mode: bits 12-14 always read as 0. */
        mov     %cx, %ax
        or      $0x7000, %ax
        push    %ax
        popf
        pushf
        pop     %ax
        push    %cx
        popf
        test    $0x7000, %ax
        jz      .Lno386
        /* PE set means virtual-8086 mode under a memory manager: segment
           limits cannot be changed from here. */
        smsw    %ax
        test    $1, %al
        jnz     .Lvm86

        cld
        movzwl  %sp, %esp
        xor     %eax, %eax
        mov     %cs, %ax
        shl     $4, %eax
        mov     %eax, dos_base
        add     $gdt, %eax
        mov     %eax, gdt_pointer + 2

        calll   dos_big_limits

        /* The BSS and at least 4 KiB of stack must fit below SP. */
        mov     $__bss_end, %ax
        add     $4096, %ax
        jc      .Lnomem
        cmp     %sp, %ax
        ja      .Lnomem
        mov     $__bss_start, %di
        mov     $__bss_end, %cx
        sub     %di, %cx
        xor     %al, %al
        rep     stosb

        calll   dos_start               /* does not return */

.Lno386:
        mov     $msg_cpu, %dx
        jmp     .Lfail
.Lvm86:
        mov     $msg_vm86, %dx
        jmp     .Lfail
.Lnomem:
        mov     $msg_mem, %dx
.Lfail:
        mov     $0x09, %ah
        int     $0x21
        mov     $0x4c01, %ax
        int     $0x21

/*
 * Gives DS, ES, FS and GS 4 GiB limits and keeps their segment values.
 * Called at start and after every DOS or BIOS call: software that switches
 * to protected mode itself (a disk cache moving extended memory through the
 * BIOS) can leave the limits at 64 KiB again.
 */
        .globl  dos_big_limits
dos_big_limits:
        pushfl
        pushl   %eax
        pushl   %ebx
        push    %ds
        push    %es
        push    %fs
        push    %gs
        cli
        lgdtl   %cs:gdt_pointer
        mov     %cr0, %eax
        or      $1, %al
        mov     %eax, %cr0
        jmp     1f                      /* flush the prefetch queue */
1:      mov     $8, %bx
        mov     %bx, %ds
        mov     %bx, %es
        mov     %bx, %fs
        mov     %bx, %gs
        and     $0xfe, %al
        mov     %eax, %cr0
        jmp     2f
2:      pop     %gs                     /* real-mode bases again; limits stay */
        pop     %fs
        pop     %es
        pop     %ds
        popl    %ebx
        popl    %eax
        popfl                           /* interrupts as they were */
        retl

msg_cpu:  .ascii "This program needs a 386 or later processor.\r\n$"
msg_vm86: .ascii "This program needs DOS in real mode, not virtual-8086 mode (remove the memory manager).\r\n$"
msg_mem:  .ascii "Not enough memory.\r\n$"

        .p2align 3
gdt:    .quad   0
        /* Selector 8: data, base 0, limit 4 GiB, writable. */
        .word   0xffff, 0x0000
        .byte   0x00, 0x92, 0xcf, 0x00
gdt_pointer:
        .word   15
        .long   0

        /* In .data, not .bss: it is set before the BSS is cleared. */
        .section .data
        .p2align 2
        .globl  dos_base
dos_base:
        .long   0
