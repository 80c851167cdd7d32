#include "frontends/recorder/frame_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "lib/files/output_file.h"

namespace vga {
namespace {

class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

// False when the unnamed file cannot be made or linked (no support for
// them, no /proc, or the name taken meanwhile): nothing is left then.
bool write_unnamed_then_link(const std::filesystem::path& path, const void* data,
                             std::size_t size) {
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
    // The mode an ordinary new file gets: 0666 less the umask.
    const Descriptor file(::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
    if (file.get() < 0) return false;
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t done = 0; done < size;) {
        const ssize_t wrote = ::write(file.get(), bytes + done, size - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote < 0) throw FileError(path, "cannot write", errno);
        done += static_cast<std::size_t>(wrote);
    }
    char link_name[64];
    std::snprintf(link_name, sizeof link_name, "/proc/self/fd/%d", file.get());
    if (::linkat(AT_FDCWD, link_name, AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
    if (errno == EEXIST || errno == ENOENT) return false;
    throw FileError(path, "cannot write", errno);
}

}  // namespace

void write_frame_file(const std::filesystem::path& path, bool replaces, const void* data,
                      std::size_t size) {
    if (!replaces && write_unnamed_then_link(path, data, size)) return;
    OutputFile file(path, OutputFile::Sync::Never);
    file.write(data, size);
    file.commit();
}

}  // namespace vga
