// The programs' fopen (the link wraps it, see CMakeLists.txt): DOS opens no
// directory as a file, where Linux opens one that reads as nothing.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

extern "C" {

FILE* __real_fopen(const char* path, const char* mode);

FILE* __wrap_fopen(const char* path, const char* mode) {
    FILE* file = __real_fopen(path, mode);
    struct stat st {};
    if (file && fstat(fileno(file), &st) == 0 && S_ISDIR(st.st_mode)) {
        std::fclose(file);
        errno = EISDIR;
        return nullptr;
    }
    return file;
}
}
