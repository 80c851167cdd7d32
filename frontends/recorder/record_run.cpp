#include "record_run.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "frame_stream.h"
#include "shared_state.h"

extern char** environ;

namespace vga {
namespace {

using namespace std::chrono_literals;

// Our environment with the adapter named and, unless allowed, no monitor.
std::vector<std::string> child_environment(const AdapterFile& adapter, bool allow_monitor) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string_view entry(*e);
        if (entry.starts_with("VGA_ADAPTER=")) continue;
        if (!allow_monitor && entry.starts_with("VGA_NO_MONITOR=")) continue;
        env.emplace_back(entry);
    }
    env.push_back("VGA_ADAPTER=" + std::filesystem::absolute(adapter.path()).string());
    if (!allow_monitor) env.emplace_back("VGA_NO_MONITOR=1");
    return env;
}

std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> p;
    for (std::string& s : strings) p.push_back(s.data());
    p.push_back(nullptr);
    return p;
}

class SpawnActions {
  public:
    SpawnActions() { posix_spawn_file_actions_init(&actions_); }
    ~SpawnActions() { posix_spawn_file_actions_destroy(&actions_); }
    void redirect(int fd, const std::filesystem::path& path) {
        if (!path.empty())
            posix_spawn_file_actions_addopen(&actions_, fd, path.c_str(),
                                             O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    const posix_spawn_file_actions_t* get() const { return &actions_; }

  private:
    posix_spawn_file_actions_t actions_;
};

pid_t spawn(const AdapterFile& adapter, const RunOptions& options) {
    if (options.argv.empty()) throw std::runtime_error("no command to run");
    std::vector<std::string> args = options.argv;
    std::vector<std::string> env = child_environment(adapter, options.allow_monitor);
    SpawnActions actions;
    actions.redirect(STDOUT_FILENO, options.stdout_path);
    actions.redirect(STDERR_FILENO, options.stderr_path);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0].c_str(), actions.get(), nullptr,
                                pointers(args).data(), pointers(env).data());
    if (rc != 0) throw std::runtime_error("cannot run " + args[0] + ": " + std::strerror(rc));
    return pid;
}

// Exit status as a shell reports it.
int status_of(int wait_status) {
    if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
    if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
    return 1;
}

// While the command runs, Ctrl-C stops it, not the recording of what it showed.
class IgnoreInterrupt {
  public:
    IgnoreInterrupt() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGINT, &ignore, &saved_);
    }
    ~IgnoreInterrupt() { sigaction(SIGINT, &saved_, nullptr); }

  private:
    struct sigaction saved_ {};
};

std::optional<int> reap(pid_t pid, bool wait) {
    int status = 0;
    pid_t r;
    do {
        r = waitpid(pid, &status, wait ? 0 : WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r == pid) return status_of(status);
    if (r < 0) return 1;
    return std::nullopt;
}

}  // namespace

int record_run(AdapterFile& adapter, const RunOptions& options, FrameSink* sink) {
    std::optional<FrameReader> reader;
    if (sink) {
        reader.emplace(adapter, FrameReader::Mode::EveryFrame);
        sink->set_command(options.argv);
    }
    Frame shown = snapshot(adapter.state());
    std::uint64_t frames = 0;
    auto take = [&](const Frame& frame) {
        sink->add(frame);
        shown = frame;
        if (options.on_frame) options.on_frame(++frames);
    };

    IgnoreInterrupt ignore_interrupt;
    const pid_t pid = spawn(adapter, options);
    if (!sink) return *reap(pid, true);

    std::optional<int> status;
    while (!(status = reap(pid, false))) {
        while (auto frame = reader->next(50ms)) take(*frame);
    }
    while (auto frame = reader->next(0ms)) take(*frame);
    // The display as the command left it, when that differs from its last frame.
    if (Frame last = snapshot(adapter.state()); !(last == shown)) take(last);
    sink->finish();
    return *status;
}

}  // namespace vga
