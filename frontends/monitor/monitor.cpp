#include "frontends/monitor/monitor.h"

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <thread>

#include "adapter/adapter_file.h"
#include "adapter/frame_stream.h"
#include "adapter/keyboard.h"
#include "frontends/monitor/monitor_keys.h"
#include "frontends/monitor/monitor_recording.h"
#include "lib/process/signal_scope.h"
#include "lib/render/screenshot.h"

namespace vga {
namespace {

using std::chrono::milliseconds;

// How long to sleep between looks while a driver runs but shows no frame,
// and while nothing drives the adapter (events wake the window earlier).
constexpr milliseconds kFrameWait{20};
constexpr int kIdleWaitMs = 50;
constexpr auto kTitleEvery = std::chrono::milliseconds(100);
// How often to check that the adapter file is still the one shown.
constexpr auto kAdapterCheckEvery = std::chrono::milliseconds(250);

// The file at `path` is still the one open as `fd`.
bool same_file(const std::filesystem::path& path, int fd) {
    struct stat named {
    }, open{};
    return ::stat(path.c_str(), &named) == 0 && ::fstat(fd, &open) == 0 &&
           named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

std::string mode_name(std::uint8_t mode) {
    if (mode == kModeGraphics) return "mode 13h";
    if (mode == kModeText) return "text mode 3";
    char name[32];
    std::snprintf(name, sizeof name, "mode %02Xh (not shown)", mode);
    return name;
}

class Monitor {
  public:
    // `run_finished` takes SIGUSR1: the run this window belongs to is over.
    Monitor(AdapterFile& adapter, const MonitorOptions& options, const SignalScope& run_finished)
        : adapter_(adapter),
          options_(options),
          run_finished_(run_finished),
          reader_(adapter, FrameReader::Mode::Follow),
          window_(options.window) {}

    int run() {
        if (!adapter_.try_lock(Role::Monitor))
            std::fprintf(stderr, "vga monitor: another monitor also shows %s\n",
                         adapter_.path().c_str());
        Frame first = snapshot(adapter_.state());
        last_number_ = first.number;
        present(first);
        while (running_) {
            SDL_Event event;
            while (running_ && SDL_PollEvent(&event)) handle(event);
            if (!running_ || adapter_gone() || asked_to_give_way()) break;
            if (adapter_.lock_held(Role::Driver)) {
                if (auto frame = reader_.next(kFrameWait)) present_in_turn(*frame);
            } else {
                // The program ended: show the frames it left, then the
                // display as it stands, which may have changed after the
                // last retrace.
                if (auto frame = reader_.next(milliseconds(0))) {
                    present_in_turn(*frame);
                    continue;
                }
                Frame now = snapshot(adapter_.state());
                if (!(now == shown_)) present(now);
                shown_.number = now.number;
                update_title(true);
                if (SDL_WaitEventTimeout(&event, kIdleWaitMs)) handle(event);
            }
        }
        if (options_.stats)
            std::fprintf(stderr,
                         "vga monitor: presented %llu frames (%llu drawn, the rest unchanged), "
                         "skipped %llu (%s renderer)\n",
                         static_cast<unsigned long long>(presented_),
                         static_cast<unsigned long long>(drawn_count_),
                         static_cast<unsigned long long>(skipped_),
                         window_.renderer_name().c_str());
        return 0;
    }

  private:
    // A monitor never outlives the adapter it shows.
    bool adapter_gone() {
        const auto now = std::chrono::steady_clock::now();
        if (now - checked_at_ < kAdapterCheckEvery) return false;
        checked_at_ = now;
        return !same_file(adapter_.path(), adapter_.fd());
    }

    // A monitor that gives way closes for one started by hand.
    bool asked_to_give_way() {
        const auto now = std::chrono::steady_clock::now();
        if (!options_.give_way || now - asked_at_ < kAdapterCheckEvery) return false;
        asked_at_ = now;
        return adapter_.lock_held(Role::MonitorWanted);
    }

    // Frames are shown in order while at most one more waits, so a single
    // slow present is caught up without a loss.  Further behind (a display
    // slower than 70 Hz), the monitor skips to the newest, so that the
    // losses are spread evenly and the picture never lags.
    void present_in_turn(Frame& frame) {
        if (frame_count(adapter_.state()) > frame.number + 1)
            while (auto newer = reader_.next(milliseconds(0))) frame = *newer;
        if (frame.number > last_number_ + 1) skipped_ += frame.number - last_number_ - 1;
        last_number_ = frame.number;
        ++presented_;
        present(frame);
    }

    // A frame that looks like the one on screen needs no drawing.
    void present(const Frame& frame) {
        const bool same = frame == shown_ && drawn_;
        shown_ = frame;
        if (!same) {
            window_.show(shown_);
            ++drawn_count_;
        }
        drawn_ = true;
        update_title(false);
    }

    // At most ten times a second while frames stream in; `now` when idle.
    void update_title(bool now) {
        const auto time = std::chrono::steady_clock::now();
        const bool finished = run_finished_.came() != 0;
        if (shown_.number == titled_number_ && shown_.mode == titled_mode_ &&
            finished == titled_finished_)
            return;
        if (!now && time - titled_at_ < kTitleEvery) return;
        const std::string base =
            options_.title.empty() ? "vga monitor" : "vga monitor: " + options_.title;
        window_.set_title(base + ": " + mode_name(shown_.mode) + ", frame " +
                          std::to_string(shown_.number) +
                          (finished ? ", finished, Esc closes" : ""));
        titled_number_ = shown_.number;
        titled_mode_ = shown_.mode;
        titled_finished_ = finished;
        titled_at_ = time;
    }

    void handle(const SDL_Event& event) {
        switch (event.type) {
            case SDL_QUIT:
                running_ = false;
                break;
            case SDL_WINDOWEVENT:
                if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                    event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                    window_.redraw();
                break;
            case SDL_KEYUP:
                pass_key(event.key, false);
                break;
            case SDL_KEYDOWN: {
                const SDL_Keycode key = event.key.keysym.sym;
                const bool alt = event.key.keysym.mod & KMOD_ALT;
                if (pass_key(event.key, true)) break;
                if (key == SDLK_ESCAPE) running_ = false;
                if (key == SDLK_F11 || (alt && (key == SDLK_RETURN || key == SDLK_KP_ENTER)))
                    window_.toggle_fullscreen();
                if (key == SDLK_F12 && !event.key.repeat) screenshot();
                if (key == SDLK_F10 && !event.key.repeat)
                    recording_.toggle(adapter_.path(), options_.capture_scale);
                break;
            }
            default:
                break;
        }
    }

    // While a program runs, a key that is not the window's own goes to the
    // adapter (a held key repeats its make code, as a keyboard does).
    bool pass_key(const SDL_KeyboardEvent& key, bool down) {
        if (is_monitor_key(key.keysym.sym, key.keysym.mod) || !adapter_.lock_held(Role::Driver))
            return false;
        const std::optional<std::uint8_t> make = adapter_make_code(key.keysym.scancode);
        if (!make) return false;
        type_key(adapter_.state(), down ? *make : static_cast<std::uint8_t>(*make | 0x80));
        return true;
    }

    void screenshot() {
        try {
            const auto path =
                save_screenshot(shown_, std::filesystem::current_path(), options_.capture_scale);
            std::fprintf(stderr, "vga monitor: screenshot saved to %s\n", path.c_str());
        } catch (const std::exception& error) {
            std::fprintf(stderr, "vga monitor: %s\n", error.what());
        }
    }

    AdapterFile& adapter_;
    const MonitorOptions& options_;
    const SignalScope& run_finished_;
    FrameReader reader_;
    MonitorWindow window_;
    MonitorRecording recording_;
    Frame shown_;
    bool drawn_ = false;
    std::uint64_t titled_number_ = ~std::uint64_t{0};
    std::uint8_t titled_mode_ = 0;
    bool titled_finished_ = false;
    std::chrono::steady_clock::time_point checked_at_{};
    std::chrono::steady_clock::time_point asked_at_{};
    std::chrono::steady_clock::time_point titled_at_{};
    bool running_ = true;
    std::uint64_t last_number_ = 0;
    std::uint64_t presented_ = 0;
    std::uint64_t drawn_count_ = 0;
    std::uint64_t skipped_ = 0;
};

// Another monitor is on its way or shows the adapter: one that gives way is
// asked to close, and its claim taken over.  False when none gave way
// within the limit.
bool take_over_claim(AdapterFile& adapter) {
    if (!adapter.try_lock(Role::MonitorWanted)) return false;
    bool taken = false;
    for (int i = 0; i < 100 && !(taken = adapter.try_lock(Role::MonitorStarting)); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    adapter.unlock(Role::MonitorWanted);
    return taken;
}

}  // namespace

int run_monitor(const MonitorOptions& options) {
    const SignalScope run_finished({SIGUSR1}, SignalScope::Action::Note);
    AdapterFile adapter = AdapterFile::open_existing(options.adapter);
    // Claimed before the display is opened, which takes a while: a program
    // that attaches meanwhile opens no monitor of its own.
    if (!adapter.try_lock(Role::MonitorStarting)) {
        if (options.give_way) return 0;
        take_over_claim(adapter);
    }
    return Monitor(adapter, options, run_finished).run();
}

}  // namespace vga
