/*
 * Opens, creates, checks and maps the file that holds a SharedState, and takes the byte locks
 * through which its users coordinate. open, open_existing and reset all go through attach, which
 * opens a descriptor, takes the setup lock, initialises an empty file, checks the header and only
 * then maps the state. Each role lock covers the one byte whose offset is the role's number, on
 * the descriptor the object keeps until it is destroyed. held_ remembers this open's own locks,
 * because the kernel does not report those as conflicts.
 */
#include "adapter/adapter_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "adapter/bios.h"
#include "adapter/shared_state.h"

namespace vga {
namespace {

// Byte 3 is the number the Role values skip, so this lock cannot collide with a role's lock on the
// same file.
constexpr off_t kSetupLockByte = 3;  // held while a file is checked or initialised

std::string reason(int err) { return std::strerror(err); }

AdapterError fail(const std::filesystem::path& path, const std::string& what) {
    return AdapterError("adapter " + path.string() + ": " + what);
}

// The lock belongs to the open file description, so two opens within one process conflict just as
// two processes do. Locks are advisory: the locked bytes lie at the start of the state, yet
// reading and writing them goes on unhindered. The braces leave l_pid at zero, which the F_OFD
// commands require.
bool ofd_lock(int fd, off_t byte, short type, bool wait) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = byte;
    fl.l_len = 1;
    int rc;
    // A signal can interrupt the waiting form before the lock is granted, so that case tries
    // again; any other error returns false.
    do {
        rc = fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl);
    } while (rc != 0 && errno == EINTR && wait);
    return rc == 0;
}

// The per-user default sits in a shared directory when there is no runtime
// directory, so it must be a plain file of ours, not a link someone planted.
void check_owned_regular(int fd, const std::filesystem::path& path) {
    // Asks the descriptor, not the path, so the file checked is the one that gets mapped even if
    // the name changes meanwhile.
    struct stat st {};
    if (fstat(fd, &st) != 0) throw fail(path, reason(errno));
    if (!S_ISREG(st.st_mode)) throw fail(path, "not a regular file");
    if (st.st_uid != geteuid()) throw fail(path, "owned by another user");
}

void write_power_on(int fd, const std::filesystem::path& path) {
    // The file must have its full size before the mapping is touched: access to a page past the
    // end of the file raises SIGBUS. The new bytes read as zero, so a process that dies partway
    // leaves a file without the signature, which check_contents refuses.
    if (ftruncate(fd, sizeof(SharedState)) != 0) throw fail(path, reason(errno));
    void* p = mmap(nullptr, sizeof(SharedState), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) throw fail(path, reason(errno));
    auto* s = static_cast<SharedState*>(p);
    power_on(*s);
    // power_on leaves the clock alone, so a new file needs its first value here.
    s->clock = static_cast<std::uint8_t>(Clock::Paced);
    s->version = kAdapterVersion;
    s->size = sizeof(SharedState);
    std::memcpy(s->magic, kAdapterMagic, sizeof s->magic);  // last: marks it complete
    munmap(p, sizeof(SharedState));
}

// Why the file is not an adapter we can use, or empty when it is.
std::string check_contents(int fd) {
    struct stat st {};
    if (fstat(fd, &st) != 0) return reason(errno);
    if (!S_ISREG(st.st_mode)) return "not a regular file";
    if (static_cast<std::size_t>(st.st_size) != sizeof(SharedState))
        return "not a virtual adapter of this version (" + std::to_string(st.st_size) +
               " bytes, expected " + std::to_string(sizeof(SharedState)) + ")";
    char magic[sizeof kAdapterMagic];
    // Takes the version and the size as two 32-bit words directly after the magic, so those fields
    // must keep that order with no padding between them.
    std::uint32_t header[2];
    if (pread(fd, magic, sizeof magic, 0) != static_cast<ssize_t>(sizeof magic) ||
        pread(fd, header, sizeof header, sizeof magic) != static_cast<ssize_t>(sizeof header))
        return "cannot read its header";
    if (std::memcmp(magic, kAdapterMagic, sizeof magic) != 0)
        return "not a virtual adapter (unknown signature)";
    if (header[0] != kAdapterVersion || header[1] != sizeof(SharedState))
        return "a virtual adapter of another version (" + std::to_string(header[0]) + ")";
    return {};
}

// A path named by VGA_ADAPTER is the user's choice and may be a link; only the computed fallback
// gets O_NOFOLLOW and the ownership check.
bool is_per_user_default(const std::filesystem::path& path) {
    const char* named = std::getenv("VGA_ADAPTER");
    return (named == nullptr || *named == 0) && path == default_adapter_path();
}

AdapterError missing(const std::filesystem::path& path) {
    return AdapterError("no adapter at " + path.string() + "; 'vga reset --adapter " +
                        path.string() + "' makes one");
}

int open_file(const std::filesystem::path& path, bool create = true) {
    // O_CLOEXEC matters to the locks too: they last until the final duplicate of the descriptor is
    // closed, so one inherited through exec would keep them held.
    int flags = O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0);
    if (is_per_user_default(path)) flags |= O_NOFOLLOW;
    const int fd = ::open(path.c_str(), flags, 0600);
    if (fd < 0 && errno == ENOENT && !create) throw missing(path);
    if (fd < 0) throw fail(path, reason(errno));
    return fd;
}

}  // namespace

std::filesystem::path default_adapter_path() {
    // A variable that is set but empty counts as unset. A runtime directory that does not exist is
    // passed over, and the user id then keeps users apart in /tmp.
    if (const char* named = std::getenv("VGA_ADAPTER"); named && *named) return named;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        runtime && *runtime && std::filesystem::is_directory(runtime))
        return std::filesystem::path(runtime) / "vga-adapter";
    return "/tmp/vga-adapter-" + std::to_string(geteuid());
}

AdapterFile AdapterFile::open(const std::filesystem::path& path) { return attach(path, true); }

AdapterFile AdapterFile::open_existing(const std::filesystem::path& path) {
    return attach(path, false);
}

AdapterFile AdapterFile::attach(const std::filesystem::path& path, bool create) {
    const int fd = open_file(path, create);
    try {
        if (is_per_user_default(path)) check_owned_regular(fd, path);
        // When two processes create the same file at once, one waits here, then finds it filled
        // and skips the initialisation.
        ofd_lock(fd, kSetupLockByte, F_WRLCK, true);
        struct stat st {};
        if (fstat(fd, &st) != 0) throw fail(path, reason(errno));
        // st keeps the size from before write_power_on. check_contents takes its own, so a file
        // just initialised passes the same checks as an old one.
        if (S_ISREG(st.st_mode) && st.st_size == 0) {
            if (!create) throw missing(path);
            write_power_on(fd, path);
        }
        // Only a file can be replaced by one; a device or FIFO is never offered.
        if (std::string why = check_contents(fd); !why.empty())
            throw fail(path, S_ISREG(st.st_mode) ? why + "; 'vga reset --force --adapter " +
                                                       path.string() + "' replaces it"
                                                 : why);
        // On the throwing paths the lock goes with the descriptor when the handler closes it.
        ofd_lock(fd, kSetupLockByte, F_UNLCK, false);
        void* p = mmap(nullptr, sizeof(SharedState), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (p == MAP_FAILED) throw fail(path, reason(errno));
        return AdapterFile(path, fd, static_cast<SharedState*>(p));
    } catch (...) {
        ::close(fd);
        throw;
    }
}

AdapterFile AdapterFile::reset(const std::filesystem::path& path) {
    AdapterFile file = open(path);
    // The lock decides, not driver_pid: the kernel drops a dead driver's lock, while a number in
    // the file would remain. The pid only serves the message.
    if (file.lock_held(Role::Driver))
        throw fail(path, "a program is running on it (pid " +
                             std::to_string(file.state().driver_pid) + ")");
    const Clock clock = static_cast<Clock>(file.state().clock);
    power_on(file.state());
    file.state().clock = static_cast<std::uint8_t>(clock);
    return file;
}

void AdapterFile::replace(const std::filesystem::path& path) {
    // Opening creates a missing file, so a free name works as well: an empty file is made and then
    // unlinked.
    const int fd = open_file(path);
    struct stat st {};
    const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    if (!regular) throw fail(path, "not a regular file");
    // Removes the name, not the contents: processes still attached keep the old file, and if the
    // name is a link, its target stays.
    if (::unlink(path.c_str()) != 0) throw fail(path, reason(errno));
}

AdapterFile::~AdapterFile() {
    // Before the mapping goes, so that no later fault is taken for it.
    guard_ = MappingGuard();
    window_guard_ = MappingGuard();
    // An object emptied by the move constructor has a null state and descriptor -1, so nothing is
    // released twice.
    if (state_) munmap(state_, sizeof(SharedState));
    if (fd_ >= 0) ::close(fd_);  // drops every lock this open holds
}

bool AdapterFile::try_lock(Role role) {
    // The kernel would grant a repeated request from the same open, so held_ has to refuse it.
    // Monitor, for example, is role 2: bit 0x4 here and byte 2 in the file.
    if (held_ & (1u << static_cast<int>(role))) return false;  // one holder per open, too
    if (!ofd_lock(fd_, static_cast<off_t>(role), F_WRLCK, false)) return false;
    held_ |= 1u << static_cast<int>(role);
    return true;
}

void AdapterFile::unlock(Role role) {
    ofd_lock(fd_, static_cast<off_t>(role), F_UNLCK, false);
    held_ &= ~(1u << static_cast<int>(role));
}

bool AdapterFile::lock_held(Role role) const {
    if (held_ & (1u << static_cast<int>(role))) return true;
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(role);
    fl.l_len = 1;
    // The query reports only conflicting locks of other opens, hence the look at held_ first. It
    // takes no lock; the kernel sets l_type to F_UNLCK when the byte is free. A failed query
    // counts as not held.
    if (fcntl(fd_, F_OFD_GETLK, &fl) != 0) return false;
    return fl.l_type != F_UNLCK;
}

void AdapterFile::map_window(void* at) {
    // Both views share the same file pages, so a write through one shows in the other. MAP_FIXED
    // needs a page-aligned address and silently replaces what was mapped there.
    if (mmap(at, kWindowSize, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED, fd_,
             kWindowFileOffset) == MAP_FAILED)
        throw fail(path_, "cannot map its video memory: " + reason(errno));
    window_guard_ = MappingGuard(at, kWindowSize);
}

bool AdapterFile::is_named_by(const std::filesystem::path& path) const {
    struct stat own {
    }, st{};
    // Device and inode together identify a file. stat follows links, and a path that cannot be
    // examined counts as a different file.
    return fstat(fd_, &own) == 0 && ::stat(path.c_str(), &st) == 0 && st.st_dev == own.st_dev &&
           st.st_ino == own.st_ino;
}

}  // namespace vga
