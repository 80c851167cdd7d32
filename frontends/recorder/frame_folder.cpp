#include "frontends/recorder/frame_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <fstream>
#include <system_error>

#include "lib/files/output_file.h"

namespace vga {
namespace {

constexpr const char* kListName = ".vga-frames";
constexpr std::string_view kListWord = "frames ";
// The list claims this many names ahead of the frames written, so that it
// is rewritten once in so many frames and still names every frame a
// recording cut short (by SIGKILL, say) left behind.
constexpr std::uint64_t kClaimAhead = 256;

bool regular_file(const std::filesystem::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The count in a list: "frames N".  The list is read as hostile: anything
// else counts as no list.
std::uint64_t read_list(const std::filesystem::path& file) {
    std::ifstream in(file);
    char text[64] = {};
    in.read(text, sizeof text - 1);
    const std::string_view line(text, static_cast<std::size_t>(in.gcount()));
    if (!line.starts_with(kListWord)) return 0;
    std::uint64_t count = 0;
    const char* begin = line.data() + kListWord.size();
    const char* end = line.data() + line.size();
    const auto [at, error] = std::from_chars(begin, end, count);
    if (error != std::errc() || at == begin || (at != end && *at != '\n')) return 0;
    return count;
}

// The frame a recording killed while writing it left under a temporary
// name (".000008.XXXXXX.png", as OutputFile names them), else nullopt.
std::optional<std::uint64_t> unfinished_frame_number(const std::string& name) {
    constexpr std::size_t kRandom = 7;  // ".XXXXXX"
    if (!name.starts_with('.') || !name.ends_with(".png") || name.size() < 1 + kRandom + 10)
        return std::nullopt;
    const std::size_t random = name.size() - 4 - kRandom;
    if (name[random] != '.') return std::nullopt;
    return frame_file_number(name.substr(1, random - 1) + ".png");
}

// The list a recording killed while rewriting it left under a temporary
// name ("..vga-frames.XXXXXX", as OutputFile names it).
bool unfinished_list(const std::string& name) {
    constexpr std::size_t kRandom = 6;  // "XXXXXX"
    const std::string prefix = "." + std::string(kListName) + ".";
    return name.size() == prefix.size() + kRandom && name.starts_with(prefix);
}

}  // namespace

std::string frame_file_name(std::uint64_t number) {
    char name[32];
    std::snprintf(name, sizeof name, "%06llu.png", static_cast<unsigned long long>(number));
    return name;
}

std::optional<std::uint64_t> frame_file_number(const std::string& name) {
    if (name.size() < 10 || !name.ends_with(".png")) return std::nullopt;
    const char* begin = name.data();
    const char* end = name.data() + name.size() - 4;
    std::uint64_t number = 0;
    const auto [at, error] = std::from_chars(begin, end, number);
    if (error != std::errc() || at != end || number == 0) return std::nullopt;
    if (frame_file_name(number) != name) return std::nullopt;  // "0000001.png", "+00001.png"
    return number;
}

FrameFolder::FrameFolder(std::filesystem::path folder) : folder_(std::move(folder)) {
    // The folder's own name, without the trailing slash (through which a
    // link names the folder it leads to, and a file fails).
    const std::filesystem::path own_name = folder_.has_filename() ? folder_ : folder_.parent_path();
    // Held to the rule a file's name is: another user's link in a shared
    // folder is not followed.
    follow_links(own_name);
    std::error_code ec;
    // The outermost folder this makes, to remove should no frame come.
    for (std::filesystem::path missing = own_name;
         !missing.empty() && !std::filesystem::exists(std::filesystem::symlink_status(missing, ec));
         missing = missing.parent_path())
        made_ = missing;
    std::filesystem::create_directories(folder_, ec);
    if (ec || !std::filesystem::is_directory(folder_)) {
        // A file or FIFO under the name makes creating it fail with "File
        // exists", which reads as if the folder were there.
        std::error_code ignored;
        const auto type = std::filesystem::status(own_name, ignored).type();
        if (type != std::filesystem::file_type::not_found &&
            type != std::filesystem::file_type::none &&
            type != std::filesystem::file_type::directory)
            throw FileError(folder_, "exists and is not a folder");
        throw FileError(folder_, "cannot create the folder: " +
                                     (ec ? ec.message() : std::string("not a folder")));
    }
    listed_ = read_list(folder_ / kListName);
    for (const auto& entry : std::filesystem::directory_iterator(folder_, ec)) {
        const std::string name = entry.path().filename().string();
        if (const auto unfinished = unfinished_frame_number(name);
            unfinished && *unfinished <= listed_ && regular_file(entry.path()))
            std::remove(entry.path().c_str());
        if (unfinished_list(name) && regular_file(entry.path())) std::remove(entry.path().c_str());
        const auto number = frame_file_number(name);
        if (!number) continue;
        // A link or a folder under a frame's name is never one of ours.
        if (*number <= listed_ && regular_file(entry.path()))
            left_behind_.insert(*number);
        else
            foreign_.insert(*number);
    }
    if (ec) throw FileError(folder_, "cannot read the folder: " + ec.message());
}

// A recording that never got a frame written (it failed, or the run never
// started) leaves no folder it made.  One that has frames keeps them and
// the list that names them, for the next recording here.
FrameFolder::~FrameFolder() {
    if (finished_ || made_.empty()) return;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder_, ec))
        if (entry.path().filename() != kListName) return;
    if (ec) return;
    std::filesystem::remove(folder_ / kListName, ec);
    const std::filesystem::path own_name = folder_.has_filename() ? folder_ : folder_.parent_path();
    for (std::filesystem::path folder = own_name;; folder = folder.parent_path()) {
        if (::rmdir(folder.c_str()) != 0 || folder == made_) break;
    }
}

std::filesystem::path FrameFolder::claim(std::uint64_t number) {
    std::filesystem::path path = folder_ / frame_file_name(number);
    if (foreign_.contains(number))
        throw FileError(path, "in the way: not written by a recording into this folder");
    if (number > listed_) {
        std::uint64_t ahead = number + kClaimAhead;
        if (auto next = foreign_.upper_bound(number); next != foreign_.end() && *next <= ahead)
            ahead = *next - 1;
        write_list(ahead);
        listed_ = ahead;
    }
    left_behind_.erase(number);  // replaced, not removed at the end
    return path;
}

void FrameFolder::finish(std::uint64_t count) {
    for (std::uint64_t number : left_behind_) {
        if (number <= count) continue;
        const std::filesystem::path path = folder_ / frame_file_name(number);
        if (regular_file(path) && std::remove(path.c_str()) != 0)
            throw FileError(path, "cannot remove a frame of an earlier recording", errno);
    }
    left_behind_.clear();
    write_list(count);
    listed_ = count;
    finished_ = true;
}

void FrameFolder::write_list(std::uint64_t count) const {
    OutputFile list(folder_ / kListName);
    const std::string text = std::string(kListWord) + std::to_string(count) + "\n";
    list.write(text.data(), text.size());
    list.commit();
}

}  // namespace vga
