# Toolchain for the web page: Debian's emscripten, with the node modules its
# JavaScript passes need found wherever node itself came from.
#   cmake -S . -B build/web -DCMAKE_TOOLCHAIN_FILE=cmake/web.cmake
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)
set(vga_emscripten_env ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
set(CMAKE_C_COMPILER_LAUNCHER ${vga_emscripten_env})
set(CMAKE_CXX_COMPILER_LAUNCHER ${vga_emscripten_env})
set(CMAKE_C_LINKER_LAUNCHER ${vga_emscripten_env})
set(CMAKE_CXX_LINKER_LAUNCHER ${vga_emscripten_env})
