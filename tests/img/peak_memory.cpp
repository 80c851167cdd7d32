// peak_memory COMMAND [ARGS...]: runs the command and prints its exit status and its peak
// resident memory in KiB. A child's peak counts the memory of the process it was forked from,
// so a test measures through this small process rather than forking the command itself.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: peak_memory COMMAND [ARGS...]\n");
        return 2;
    }
    const pid_t pid = fork();
    if (pid < 0) return 2;
    if (pid == 0) {
        execv(argv[1], argv + 1);
        _exit(127);
    }
    int raw = 0;
    if (waitpid(pid, &raw, 0) != pid) return 2;
    struct rusage usage {};
    getrusage(RUSAGE_CHILDREN, &usage);
    std::printf("%d %ld\n", WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw),
                usage.ru_maxrss);
    return 0;
}
