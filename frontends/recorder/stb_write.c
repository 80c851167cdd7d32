/* stb's PNG writer, for its zlib compressor (stb_deflate.cpp): Linux links
   Debian's build of it, the web module compiles it here. */
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>
