/*
 * Builds a new file under a hidden temporary name and moves it over the target with one rename.
 * The constructor leaves an open stream, write() or the raw stream fills it, and commit() flushes,
 * syncs, closes and renames in that order. stream_ and temporary_ record what is still to be
 * undone, so discard() closes and unlinks only what is left.
 */
#include "replacing_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "file_error.h"

namespace vgaimg {

namespace {

std::filesystem::path temporaryPattern(const std::filesystem::path& target) {
    // rename() works only within one file system, hence the target's own folder: "out/a.png" gives
    // "out/.a.png.XXXXXX", and a bare "a.png" uses ".".
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    return folder / ("." + target.filename().string() + ".XXXXXX");
}

// mkstemp creates the file for its owner only; give it the mode an ordinary new file gets.
void setOrdinaryMode(int fd) {
    // The mask can be read only by setting it, hence two calls; 022 gives mode 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
}

}  // namespace

ReplacingFile::ReplacingFile(std::filesystem::path target) : target_(std::move(target)) {
    if (target_.filename().empty()) throw FileError(target_, "not a file name");
    std::string pattern = temporaryPattern(target_).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0) throw FileError(target_, std::string("cannot create: ") + std::strerror(errno));
    temporary_ = name.data();
    setOrdinaryMode(fd);
    stream_ = ::fdopen(fd, "wb");
    if (!stream_) {
        const int error = errno;
        ::close(fd);
        // No destructor runs when a constructor throws, so the temporary file is removed here.
        discard();
        throw FileError(target_, std::string("cannot write: ") + std::strerror(error));
    }
}

ReplacingFile::~ReplacingFile() { discard(); }

void ReplacingFile::write(const void* data, std::size_t size) {
    if (std::fwrite(data, 1, size, stream_) != size) {
        throw FileError(target_, std::string("cannot write: ") + std::strerror(errno));
    }
}

void ReplacingFile::commit() {
    const bool flushed = std::fflush(stream_) == 0 && ::fsync(::fileno(stream_)) == 0;
    const int flushError = errno;
    const bool closed = std::fclose(stream_) == 0;
    const int closeError = errno;
    // fclose() ends the stream even when it fails; null keeps discard() from closing it again.
    stream_ = nullptr;
    if (!flushed || !closed) {
        throw FileError(target_, std::string("cannot write: ") +
                                     std::strerror(flushed ? closeError : flushError));
    }
    if (std::rename(temporary_.c_str(), target_.c_str()) != 0) {
        throw FileError(target_, std::string("cannot replace: ") + std::strerror(errno));
    }
    temporary_.clear();
}

void ReplacingFile::discard() {
    if (stream_) std::fclose(stream_);
    stream_ = nullptr;
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
}

}  // namespace vgaimg
