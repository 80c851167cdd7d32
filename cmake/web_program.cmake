# How a program becomes a module of the live page, for the programs' own
# web build and for `vga cc --web`: its main is renamed at its compilation
# (the platform's main calls it when the page runs it), and the module is
# made to start only when called, its retrace wait sleeping through
# asyncify so that the page keeps running.
set(VGA_WEB_PROGRAM_DEFINES main=vga_program_main)
set(VGA_WEB_PROGRAM_LINK_OPTIONS -fexceptions -sASYNCIFY -sMODULARIZE=1 -sALLOW_MEMORY_GROWTH=1
    -sENVIRONMENT=web,node -sEXIT_RUNTIME=1 -sINVOKE_RUN=0 -sFORCE_FILESYSTEM=1
    "-sEXPORTED_RUNTIME_METHODS=[\"callMain\",\"FS\"]")
