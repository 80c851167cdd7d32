// A file written so that its name only ever shows a whole file: the data
// goes to a temporary file in the target's folder and replaces the target
// only on commit(), after it is on disk. Where the file system allows, the
// temporary file has no name at all, so that it vanishes with its writer
// however the writer ends (even SIGKILL); elsewhere it is a hidden file
// beside the target (unpredictable name, same ending). Without commit() the
// temporary file is removed, so an error on the way leaves the target as
// it was.
//
// A target that exists and is not a regular file (a device, a FIFO) is
// written directly and never replaced; "-" is standard output. A symbolic
// link is followed, the file it names replaced and the link kept, unless it
// lies in a shared sticky folder (as /tmp) and is neither ours nor the
// folder owner's: such a link is refused.
#pragma once

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace vga {

// How messages name `target`: "standard output" for "-".
std::string shown_target(const std::filesystem::path& target);

// An error that belongs to one file: "FILE: reason".
class FileError : public std::runtime_error {
  public:
    FileError(const std::filesystem::path& file, const std::string& reason);
    // "FILE: what: errno text"
    FileError(const std::filesystem::path& file, const std::string& what, int error);
};

// The target's ending in lower case (".gif" for "RUN.GIF"): what decides a
// file's format.
std::string lower_ending(const std::filesystem::path& target);

// Whether OutputFile writes into `target` instead of replacing it: "-"
// (standard output), or an existing device or FIFO.
bool written_in_place(const std::filesystem::path& target);

// Whether `fd` is a pipe or socket whose reader has gone (as `head -c 100`
// does once it has its bytes): a write failed for that is the reader's
// choice, which a command ends on quietly, as GNU tools do.
bool reader_left(int fd);

// The file `target` names through its symbolic links, if any (a link to a
// file not there yet names the file to make, as a write through it would).
// A link in a shared sticky folder (as /tmp) that is neither ours nor the
// folder owner's is not followed: FileError, as a loop of links is.
std::filesystem::path follow_links(const std::filesystem::path& target);

class OutputFile {
  public:
    // Whether commit() waits for the file to reach the disk: a frame of a
    // folder recording needs only the rename, and a sync a frame would
    // take most of the recording's time.
    enum class Sync { OnCommit, Never };

    // Throws FileError when the temporary file cannot be made (or the target
    // cannot be opened, for a device or FIFO).
    explicit OutputFile(std::filesystem::path target, Sync sync = Sync::OnCommit);
    ~OutputFile();  // removes the temporary file unless committed
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    const std::filesystem::path& target() const { return target_; }
    // A name that opens where the bytes go until commit: the temporary file
    // (a /proc name for an unnamed one, valid while this lives), or the
    // target itself when it is not replaced ("-" for standard output).
    const std::filesystem::path& writing_path() const { return writing_; }
    // False when the target is written directly (standard output, device, FIFO).
    bool replaces() const { return replaces_; }
    // The named temporary file while there is one (before commit), else
    // empty: what is left on disk should the writer be killed outright.
    std::filesystem::path temporary_path() const { return temporary_ ? writing_ : ""; }

    // A buffered stream on the file, made on first use.
    std::FILE* stream();
    // Throws FileError with the errno text when the bytes cannot be written.
    void write(const void* data, std::size_t size);
    // Flushes, syncs and puts the file under the target's name. Throws
    // FileError (and leaves the target as it was) when any step fails.
    void commit();

  private:
    void discard() noexcept;

    std::filesystem::path target_;   // as the caller named it, for messages
    std::filesystem::path final_;    // what commit() renames over
    std::filesystem::path writing_;  // where the bytes go now
    bool replaces_ = true;
    Sync sync_;
    bool temporary_ = false;  // a named temporary file exists that commit() has not renamed
    int fd_ = -1;
    std::FILE* stream_ = nullptr;
};

}  // namespace vga
