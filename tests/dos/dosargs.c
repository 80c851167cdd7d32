/* DOSARGS [ARG...]: prints argc, each argument in brackets, and one line of
   printf conversions, for the tests of the DOS runtime itself. */
#include <stdio.h>

int main(int argc, char *argv[]) {
    int i;

    printf("%d\n", argc);
    for (i = 1; i < argc; i++) printf("[%s]\n", argv[i]);
    printf("%5d|%-5d|%05d|%x|%X|%u|%c|%3s|%-4s|%%|%d|%ld\n", 42, 42, -42, 255u, 0xBEEFu,
           4294967295u, 'z', "s", "ab", -2147483647 - 1, 123456789L);
    fputs("no newline", stderr);
    return argc;
}
