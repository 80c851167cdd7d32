#include "lib/files/output_file.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <system_error>
#include <vector>

namespace vga {

std::string shown_target(const std::filesystem::path& target) {
    return target == "-" ? "standard output" : target.string();
}

FileError::FileError(const std::filesystem::path& file, const std::string& reason)
    : std::runtime_error(shown_target(file) + ": " + reason) {}

FileError::FileError(const std::filesystem::path& file, const std::string& what, int error)
    : FileError(file, what + ": " + std::strerror(error)) {}

std::string lower_ending(const std::filesystem::path& target) {
    std::string ending = target.extension().string();
    std::transform(ending.begin(), ending.end(), ending.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ending;
}

namespace {

bool is_stream(const struct stat& st) { return !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode); }

}  // namespace

bool written_in_place(const std::filesystem::path& target) {
    struct stat st {};
    return target == "-" || (::stat(target.c_str(), &st) == 0 && is_stream(st));
}

bool reader_left(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !(S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))) return false;
    // A pipe with no reader polls as an error; a socket whose peer shut down, as hung up.
    pollfd poll_fd{fd, 0, 0};
    return ::poll(&poll_fd, 1, 0) == 1 && (poll_fd.revents & (POLLERR | POLLHUP));
}

namespace {

// The kernel's rule for links, which a link resolved here would bypass: in
// a shared folder (sticky and writable by all, as /tmp) a link is followed
// only when it is ours or the folder owner's.  Otherwise another user could
// plant one there that turns our write into the replacement of a file of
// ours elsewhere.
bool may_follow(const std::filesystem::path& link) {
    const std::filesystem::path folder = link.has_parent_path() ? link.parent_path() : ".";
    struct stat link_st {
    }, folder_st{};
    if (::lstat(link.c_str(), &link_st) != 0 || ::stat(folder.c_str(), &folder_st) != 0)
        return true;  // gone meanwhile: nothing is followed
    const bool shared = (folder_st.st_mode & S_ISVTX) && (folder_st.st_mode & S_IWOTH);
    return !shared || link_st.st_uid == ::geteuid() || link_st.st_uid == folder_st.st_uid;
}

// A name that opens descriptor `fd` of ours, for this process and the
// ones it starts.
std::string descriptor_path(int fd) {
    return "/proc/" + std::to_string(::getpid()) + "/fd/" + std::to_string(fd);
}

// ".NAME.XXXXXX.END" beside the file: hidden, and with the target's ending
// for tools that choose a format by it.
std::string temporary_template(const std::filesystem::path& file, int& suffix_length) {
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
    const std::string ending = file.extension().string();
    suffix_length = static_cast<int>(ending.size());
    return (folder / ("." + file.stem().string() + ".XXXXXX" + ending)).string();
}

// The process's umask, read once: reading it means setting it for a
// moment, and two threads doing that at once (a folder's frames are
// written on several) could leave it at 0.
mode_t process_umask() {
    static const mode_t mask = [] {
        const mode_t m = ::umask(0);
        ::umask(m);
        return m;
    }();
    return mask;
}

// The mode the target has, or the one an ordinary new file gets
// (mkstemp would make the file private to its owner).
mode_t mode_for(const std::filesystem::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) == 0) return st.st_mode & 07777;
    return 0666 & ~process_umask();
}

// A file with no name yet in `folder`, which vanishes with its last
// descriptor however the writer ends (even SIGKILL); -1 where the file
// system has no such files, or where /proc, which names it for a link
// and for libraries that open files by name, is not there.
int open_unnamed(const std::filesystem::path& folder, mode_t mode) {
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
    if (fd < 0) return -1;
    if (::access(descriptor_path(fd).c_str(), F_OK) == 0) return fd;
    ::close(fd);
    return -1;
}

// Gives the unnamed file `fd` the name `final`, replacing what is there:
// linked straight to it when nothing is, else linked under a hidden name
// beside it and renamed over it.  False with errno set when neither works.
bool link_unnamed(int fd, const std::filesystem::path& final) {
    const std::string from = descriptor_path(fd);
    if (::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, final.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return true;
    if (errno != EEXIST) return false;
    int suffix_length = 0;
    const std::string pattern = temporary_template(final, suffix_length);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = pattern;
        const std::size_t at = name.size() - static_cast<std::size_t>(suffix_length) - 6;
        std::uint64_t bits = 0;
        if (::getrandom(&bits, sizeof bits, 0) != static_cast<ssize_t>(sizeof bits)) return false;
        static constexpr char kLetters[] =
            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        for (std::size_t i = 0; i < 6; ++i, bits /= 62) name[at + i] = kLetters[bits % 62];
        if (::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) != 0) {
            if (errno == EEXIST) continue;
            return false;
        }
        if (::rename(name.c_str(), final.c_str()) == 0) return true;
        const int error = errno;
        ::unlink(name.c_str());
        errno = error;
        return false;
    }
    errno = EEXIST;
    return false;
}

void sync_folder(const std::filesystem::path& file) {
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);  // best effort: the rename itself has happened
    ::close(fd);
}

}  // namespace

std::filesystem::path follow_links(const std::filesystem::path& target) {
    constexpr int kMostLinks = 40;  // as the kernel follows at most
    std::filesystem::path file = target;
    std::error_code ec;
    for (int i = 0; i < kMostLinks && std::filesystem::is_symlink(file, ec); ++i) {
        if (!may_follow(file))
            throw FileError(file, "a link owned by another user in a shared folder; not followed");
        const std::filesystem::path next = std::filesystem::read_symlink(file, ec);
        if (ec) return file;
        file = next.is_absolute() ? next : file.parent_path() / next;
    }
    if (std::filesystem::is_symlink(file, ec)) throw FileError(target, "cannot write", ELOOP);
    return file;
}

OutputFile::OutputFile(std::filesystem::path target, Sync sync)
    : target_(std::move(target)), sync_(sync) {
    if (target_ == "-") {
        writing_ = final_ = target_;
        replaces_ = false;
        fd_ = STDOUT_FILENO;
        return;
    }
    if (target_.filename().empty()) throw FileError(target_, "not a file name");
    final_ = follow_links(target_);

    struct stat st {};
    const bool exists = ::stat(final_.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) throw FileError(target_, "cannot replace", EISDIR);
    if (exists && is_stream(st)) {
        // A device or FIFO cannot be replaced, only written.
        fd_ = ::open(final_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (fd_ < 0) throw FileError(target_, "cannot open", errno);
        writing_ = final_;
        replaces_ = false;
        return;
    }

    // A file its owner made read-only stays as it is, as when written in place.
    if (exists && ::access(final_.c_str(), W_OK) != 0)
        throw FileError(target_, "cannot write", errno);

    const std::filesystem::path folder = final_.has_parent_path() ? final_.parent_path() : ".";
    fd_ = open_unnamed(folder, 0600);
    if (fd_ >= 0) {
        writing_ = descriptor_path(fd_);
    } else {
        // A named one, which only the destructor or the watchdog removes.
        int suffix_length = 0;
        std::string pattern = temporary_template(final_, suffix_length);
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        fd_ = ::mkostemps(name.data(), suffix_length, O_CLOEXEC);
        if (fd_ < 0) throw FileError(target_, "cannot create a file beside it", errno);
        writing_ = name.data();
        temporary_ = true;
    }
    ::fchmod(fd_, mode_for(final_));
}

OutputFile::~OutputFile() { discard(); }

std::FILE* OutputFile::stream() {
    if (stream_) return stream_;
    if (fd_ == STDOUT_FILENO) return stream_ = stdout;
    stream_ = ::fdopen(fd_, "wb");
    if (!stream_) throw FileError(target_, "cannot write", errno);
    return stream_;
}

void OutputFile::write(const void* data, std::size_t size) {
    if (std::fwrite(data, 1, size, stream()) != size)
        throw FileError(target_, "cannot write", errno);
}

void OutputFile::commit() {
    if (stream_ && std::fflush(stream_) != 0) throw FileError(target_, "cannot write", errno);
    // Devices and FIFOs cannot be synced; for them the flush is the end.
    if (sync_ == Sync::OnCommit && ::fsync(fd_) != 0 &&
        (replaces_ || (errno != EINVAL && errno != EROFS)))
        throw FileError(target_, "cannot write", errno);
    if (fd_ == STDOUT_FILENO) return;
    // An unnamed file is named while it is still open: its name is its descriptor.
    if (replaces_ && !temporary_ && !link_unnamed(fd_, final_))
        throw FileError(target_, "cannot replace", errno);
    const int closed = stream_ ? std::fclose(stream_) : ::close(fd_);
    const int close_error = errno;
    stream_ = nullptr;
    fd_ = -1;
    if (closed != 0) throw FileError(target_, "cannot write", close_error);
    if (!replaces_) return;
    if (temporary_ && ::rename(writing_.c_str(), final_.c_str()) != 0)
        throw FileError(target_, "cannot replace", errno);
    writing_ = final_;
    temporary_ = false;
    if (sync_ == Sync::OnCommit) sync_folder(final_);
}

void OutputFile::discard() noexcept {
    if (fd_ == STDOUT_FILENO) {
        if (stream_) std::fflush(stream_);
        return;
    }
    if (stream_)
        std::fclose(stream_);
    else if (fd_ >= 0)
        ::close(fd_);
    stream_ = nullptr;
    fd_ = -1;
    if (temporary_) ::unlink(writing_.c_str());
    temporary_ = false;
}

}  // namespace vga
