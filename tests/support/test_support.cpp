#include "tests/support/test_support.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <thread>

#include "frontends/recorder/frame_sink.h"
#include "frontends/recorder/record_run.h"
#include "lib/process/child.h"

extern char** environ;

namespace vga::test {
namespace {

// Adapts a function to the sink interface that record_run writes to. Each frame is handed on as it
// arrives, so finish() has nothing left to flush.
class CallbackSink : public FrameSink {
  public:
    explicit CallbackSink(std::function<void(const Frame&)> each) : each_(std::move(each)) {}
    void add(const Frame& frame) override { each_(frame); }
    void finish() override {}

  private:
    std::function<void(const Frame&)> each_;
};

}  // namespace

std::filesystem::path bin(const std::string& name) {
    return std::filesystem::path(VGA_BIN_DIR) / name;
}

TempDir::TempDir() {
    // mkdtemp overwrites the six X's in place, so the string must be writable and names the real
    // folder only after the call.
    std::string pattern = (std::filesystem::temp_directory_path() / "vga-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    // With an error code, a failed removal does not throw; an exception leaving a destructor would
    // end the test program.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string read_file(const std::filesystem::path& path) {
    // A file that cannot be opened reads as an empty string. carries() relies on this for
    // processes that vanish during a scan.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> entries(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no fixed order, and tests compare the whole list.
    std::sort(names.begin(), names.end());
    return names;
}

void write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // A failed open also sets the stream's fail state, so this one check covers opening and
    // writing.
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

// The members are initialised in the order the class declares them, so the folder exists before
// the file inside it is opened.
TestAdapter::TestAdapter() : path_(dir_ / "adapter"), file_(AdapterFile::open(path_)) {
    file_.state().clock = static_cast<std::uint8_t>(Clock::Virtual);
}

ProgramRun TestAdapter::run(const std::vector<std::string>& argv,
                            const std::function<void(const Frame&)>& each) {
    ProgramRun result;
    // Without a callback, every frame is copied into the result. The lambda holds a reference to
    // that local, so the sink must not be used after this call.
    CallbackSink sink(each ? each : [&result](const Frame& f) { result.frames.push_back(f); });
    RunOptions options;
    options.argv = {bin("vga").string(), "run", "--adapter", path_.string(), "--"};
    options.argv.insert(options.argv.end(), argv.begin(), argv.end());
    options.stdout_path = dir_ / "stdout";
    options.stderr_path = dir_ / "stderr";
    result.status = record_run(file_, options, &sink);
    result.out = read_file(options.stdout_path);
    result.err = read_file(options.stderr_path);
    return result;
}

// Defined here so that the header needs no child.h. The destructor of MarkedProcess must stay
// below this definition, because unique_ptr needs the complete type to delete it.
struct MarkedProcess::Child {
    explicit Child(const ChildSetup& setup) : command(setup) {}
    ChildCommand command;
};

namespace {

// Whether process `pid` carries `mark` in its environment.  Zombies keep
// no environment; they are not running.
bool carries(pid_t pid, const std::string& mark) {
    const std::string env = read_file("/proc/" + std::to_string(pid) + "/environ");
    std::size_t start = 0;
    while (start < env.size()) {
        const std::size_t end = env.find('\0', start);
        // Entries end in a zero byte and are compared whole: in "A=1\0B=2\0" the first runs from 0
        // to 3 and the next starts at 4. With no final zero byte, the oversized count is clamped
        // to the rest of the text.
        if (env.compare(start, end - start, mark) == 0) return true;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return false;
}

// The mark, the given entries, and ours that they do not replace.
std::vector<std::string> marked_environment(const std::string& mark,
                                            const std::vector<std::string>& given) {
    std::vector<std::string> env{mark};
    env.insert(env.end(), given.begin(), given.end());
    for (char** e = environ; *e; ++e) {
        const std::string_view entry(*e);
        // The name keeps its '=', so a given "HOME=/tmp" replaces our "HOME=/root" while
        // "HOMEDIR=x" does not.
        const std::string_view name = entry.substr(0, entry.find('=') + 1);
        const bool replaced = std::any_of(given.begin(), given.end(), [&](const std::string& g) {
            return std::string_view(g).starts_with(name);
        });
        if (!replaced) env.emplace_back(entry);
    }
    return env;
}

}  // namespace

MarkedProcess::MarkedProcess(const std::vector<std::string>& argv, const ProcessOptions& options)
    : mark_("VGA_TEST_MARK=" + dir_.path().filename().string()) {
    ChildSetup setup;
    setup.argv = argv;
    setup.env = marked_environment(mark_, options.env);
    setup.folder = options.folder;
    setup.in = Stream::null();
    setup.out = Stream::file(dir_ / "stdout");
    // Joined streams leave no stderr file, so err() then returns an empty string and all the text
    // is in out().
    setup.err =
        options.join_streams ? Stream::descriptor(STDOUT_FILENO) : Stream::file(dir_ / "stderr");
    setup.own_process_group = true;
    child_ = std::make_unique<Child>(setup);
}

MarkedProcess::~MarkedProcess() {
    // Through a pidfd taken before the mark is checked again: process
    // numbers are reused quickly on a busy machine, and one that a marked
    // process gave up must not be killed in another's hands.
    for (pid_t pid : left()) {
        const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
        // A process that ended since the scan gives no descriptor and needs no kill.
        if (fd < 0) continue;
        if (carries(pid, mark_)) ::syscall(SYS_pidfd_send_signal, fd, SIGKILL, nullptr, 0);
        ::close(fd);
    }
}

pid_t MarkedProcess::pid() const { return child_->command.pid(); }
// A negative number addresses a whole group, whose number is the child's own pid because it was
// started in its own group.
void MarkedProcess::signal_group(int sig) const { ::kill(-pid(), sig); }
void MarkedProcess::signal(int sig) const { child_->command.signal(sig); }
int MarkedProcess::wait() { return child_->command.wait(); }
std::optional<int> MarkedProcess::wait_for(std::chrono::milliseconds limit) {
    return child_->command.wait_for(limit);
}
int MarkedProcess::stop() { return child_->command.stop(std::chrono::seconds(1)); }

std::vector<pid_t> MarkedProcess::left() const {
    std::vector<pid_t> found;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        // Only all-digit names in /proc are processes; this also keeps names such as "self" away
        // from stoi.
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        if (carries(std::stoi(name), mark_)) found.push_back(std::stoi(name));
    }
    return found;
}

bool MarkedProcess::none_left_within(std::chrono::milliseconds limit) const {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!left().empty()) {
        // The deadline is checked after a scan, so even a limit of zero looks once.
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// The output is read after the wait and before the process object goes, since its destructor kills
// marked stragglers and then its folder is removed.
Finished run_to_end(const std::vector<std::string>& argv, const ProcessOptions& options) {
    MarkedProcess process(argv, options);
    const int status = process.wait();
    return {status, process.out(), process.err()};
}

Finished run_shell(const std::string& line, const ProcessOptions& options) {
    return run_to_end({"/bin/sh", "-c", line}, options);
}

// The old folder is saved before the change. The working folder belongs to the whole process, so
// scopes must nest, and relative paths in other threads are affected too.
InFolder::InFolder(const std::filesystem::path& folder)
    : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
}

InFolder::~InFolder() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
}

std::vector<std::uint8_t> picture_file(const std::vector<std::uint8_t>& palette768,
                                       const std::vector<std::uint8_t>& pixels64000,
                                       std::size_t size) {
    std::vector<std::uint8_t> bytes(128, 0x5A);
    bytes.insert(bytes.end(), palette768.begin(), palette768.end());
    bytes.insert(bytes.end(), pixels64000.begin(), pixels64000.end());
    // The parts add up to 128 + 768 + 64,000 = 64,896 bytes. A size of 1,000 keeps the header, the
    // palette and the first 104 pixels; a larger one appends padding.
    bytes.resize(size, 0xEE);
    return bytes;
}

}  // namespace vga::test
