#include "lib/process/group_watchdog.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <string>
#include <system_error>

namespace vga {
namespace {

// How long the group gets for SIGTERM before SIGKILL.
constexpr int kGraceSteps = 50;
constexpr timespec kStep = {0, 10'000'000};

// The messages on the pipe, each a tag byte and what it carries.
constexpr char kGroup = 'G';       // the group's number follows
constexpr char kGroupEnded = 'E';  // its number may soon be another group's
constexpr char kInOrder = 'Q';     // we are ending through our destructors
constexpr char kLeftover = 'L';    // one more path to remove, ended by a zero byte

// Leftovers named after the start, kept in memory the fork copied.
constexpr int kMostLateLeftovers = 8;
constexpr std::size_t kPathRoom = 4096;

// A folder's files, then the folder; anything else, itself.  With the raw
// directory call, which allocates nothing, as the forked watchdog must.
void remove_leftover(const char* path) {
    if (unlink(path) == 0 || errno != EISDIR) return;
    const int folder = open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) return;
    alignas(8) char buffer[4096];
    long n;
    while ((n = syscall(SYS_getdents64, folder, buffer, sizeof buffer)) > 0) {
        for (long at = 0; at < n;) {
            struct Entry {
                std::uint64_t ino;
                std::int64_t off;
                unsigned short reclen;
                unsigned char type;
                char name[1];
            };
            const auto* entry = reinterpret_cast<const Entry*>(buffer + at);
            if (std::strcmp(entry->name, ".") != 0 && std::strcmp(entry->name, "..") != 0)
                unlinkat(folder, entry->name, 0);
            at += entry->reclen;
        }
    }
    close(folder);
    rmdir(path);
}

// In the forked watchdog only async-signal-safe calls are made.
[[noreturn]] void watch_pipe(int fd, const std::vector<std::string>& leftovers) {
    // The signals the run forwards are for the command; a Ctrl-C to our
    // group must not end the watchdog before it has done its job.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaction(sig, &ignore, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // Holding no other file: not an output another process waits to see
    // closed, nor the adapter's lock.
    if (fd > 0) close_range(0, static_cast<unsigned>(fd) - 1, 0);
    close_range(static_cast<unsigned>(fd) + 1, ~0U, 0);

    static char late[kMostLateLeftovers][kPathRoom];
    int lates = 0;
    std::size_t path_length = 0;
    pid_t group = 0;
    std::size_t got = 0;
    bool ended = false, in_order = false;
    char* into = reinterpret_cast<char*>(&group);
    char reading = 0;  // the tag whose bytes are coming, 0 between messages
    while (true) {
        char bytes[256];
        const ssize_t n = read(fd, bytes, sizeof bytes);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        for (ssize_t i = 0; i < n; ++i) {
            const char byte = bytes[i];
            if (reading == kGroup) {
                into[got++] = byte;
                if (got == sizeof group) reading = 0;
            } else if (reading == kLeftover) {
                // A path too long for the room, or past the last slot, is dropped.
                if (byte == 0) {
                    if (lates < kMostLateLeftovers && path_length < kPathRoom)
                        late[lates++][path_length] = 0;
                    reading = 0;
                } else if (lates < kMostLateLeftovers && path_length + 1 < kPathRoom) {
                    late[lates][path_length++] = byte;
                } else {
                    path_length = kPathRoom;
                }
            } else if (byte == kGroup) {
                reading = byte;
                got = 0;
            } else if (byte == kLeftover) {
                reading = byte;
                path_length = 0;
            } else if (byte == kGroupEnded) {
                ended = true;
            } else if (byte == kInOrder) {
                in_order = true;
            }
        }
    }
    if (got == sizeof group && !ended && group > 1 && kill(-group, SIGTERM) == 0) {
        for (int i = 0; i < kGraceSteps && kill(-group, 0) == 0; ++i) nanosleep(&kStep, nullptr);
        if (kill(-group, 0) == 0) kill(-group, SIGKILL);
    }
    if (!in_order) {
        for (const std::string& path : leftovers) remove_leftover(path.c_str());
        for (int i = 0; i < lates; ++i) remove_leftover(late[i]);
    }
    _exit(0);
}

}  // namespace

GroupWatchdog::GroupWatchdog(const std::vector<std::filesystem::path>& leftovers) {
    // Absolute, made before the fork: the watchdog only reads them.
    std::vector<std::string> paths;
    for (const auto& path : leftovers) paths.push_back(std::filesystem::absolute(path).string());
    int ends[2];
    // Close-on-exec: no program we start holds the pipe open for us.
    if (pipe2(ends, O_CLOEXEC) != 0)
        throw std::system_error(errno, std::generic_category(), "cannot start a watchdog");
    pid_ = fork();
    if (pid_ == 0) watch_pipe(ends[0], paths);
    const int error = errno;
    close(ends[0]);
    if (pid_ < 0) {
        close(ends[1]);
        throw std::system_error(error, std::generic_category(), "cannot start a watchdog");
    }
    pipe_ = ends[1];
}

void GroupWatchdog::send(const void* data, std::size_t size) const {
    const char* from = static_cast<const char*>(data);
    std::size_t sent = 0;
    while (sent < size) {
        const ssize_t n = write(pipe_, from + sent, size - sent);
        if (n < 0 && errno != EINTR) return;  // the watchdog is gone
        if (n > 0) sent += static_cast<std::size_t>(n);
    }
}

void GroupWatchdog::watch(pid_t group) {
    group_ = group;
    char message[1 + sizeof group];
    message[0] = kGroup;
    std::memcpy(message + 1, &group, sizeof group);
    send(message, sizeof message);
}

void GroupWatchdog::remove_too(const std::filesystem::path& leftover) {
    std::string message = kLeftover + std::filesystem::absolute(leftover).string();
    message.push_back('\0');
    send(message.data(), message.size());
}

void GroupWatchdog::say(char byte) const { send(&byte, 1); }

GroupWatchdog::~GroupWatchdog() {
    // With the group already empty there is nothing to stop; anything the
    // command left running is stopped by the watchdog as we close.
    if (group_ > 1 && kill(-group_, 0) != 0 && errno == ESRCH) say(kGroupEnded);
    say(kInOrder);
    close(pipe_);
    int status;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace vga
