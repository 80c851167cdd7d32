/* The resampler the converter's fit uses: Linux links Debian's build of it,
   the web module compiles it here. */
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb_image_resize.h>
