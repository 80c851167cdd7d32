// vga cc: builds anyone's program against the programs' interface, for
// Linux (the system's cc), DOS (GCC's -m16 with our runtime, a .COM) or the
// live page (emscripten, one self-contained page).  Everything it does not
// know reaches the compiler as given; what the compiler says is the user's
// to read.  The output appears only when the build succeeded.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "cc_kit.h"
#include "lib/process/child.h"
#include "lib/process/signal_scope.h"
#include "platform/sibling_program.h"
#include "tools/vga/commands.h"
#include "tools/vga/temp_adapter.h"

namespace vga::cli {
namespace {

namespace fs = std::filesystem;

enum class Machine { Linux, Dos, Web };

struct Options {
    bool dos = false;
    bool web = false;
    std::string out;
    std::vector<std::string> words;  // sources and compiler options, in order
};

// A failure that is not the compiler's: its message and status.
struct Refusal {
    std::string message;
    int status;
};

bool is_cxx_source(const fs::path& file) {
    const std::string ext = file.extension().string();
    return ext == ".cc" || ext == ".cpp" || ext == ".cxx" || ext == ".c++" || ext == ".C";
}

bool is_source(const std::string& word) {
    return !word.starts_with("-") && (fs::path(word).extension() == ".c" || is_cxx_source(word));
}

// The prefix this vga belongs to: installed, or the build tree laid out
// as one.
fs::path prefix() {
    const fs::path folder = own_folder();
    if (folder.empty()) throw Refusal{"cannot tell where this vga is (no /proc/self/exe)", 1};
    return (folder / cc_kit::kBinToPrefix).lexically_normal();
}

fs::path kit_part(const char* relative, const char* what) {
    const fs::path part = prefix() / relative;
    std::error_code error;
    if (!fs::exists(part, error))
        throw Refusal{std::string(what) + " is not where this vga looks for it: " + part.string(),
                      1};
    return part;
}

// The compiler on PATH; a refusal naming the Debian package that brings it.
std::string tool(const char* name, const char* package, const char* why) {
    const fs::path found = find_program(name, {});
    if (found.empty())
        throw Refusal{std::string(why) + ": no " + name + " on PATH (Debian's " + package +
                          " package brings it)",
                      1};
    return found.string();
}

// Runs argv with our streams, as a job of its own that has the terminal:
// Ctrl-C reaches the compiler, and a signal asking vga cc to end (held by
// `signals` for the whole build) is passed on to it, so that vga cc lives
// to remove what it left.  Its status; 128 + the signal when one came.
int compile(const std::vector<std::string>& argv, SignalScope& signals,
            const std::vector<std::string>& extra_env = {}) {
    if (const int sig = signals.came()) return 128 + sig;
    ChildSetup setup;
    setup.argv = argv;
    setup.env = our_environment();
    setup.env.insert(setup.env.end(), extra_env.begin(), extra_env.end());
    setup.own_process_group = true;
    setup.take_terminal = true;
    try {
        ChildCommand child(setup);
        signals.forward_to_group(child.pid());
        const int status = child.wait();
        signals.drop();
        signals.hold();
        return status == 0 && signals.came() ? 128 + signals.came() : status;
    } catch (const CommandNotStarted& failed) {
        throw Refusal{failed.what(), failed.status()};
    }
}

// A temporary name beside `out`, removed unless kept.
class PartFile {
  public:
    explicit PartFile(const fs::path& out)
        : path_(out.string() + ".part" + std::to_string(getpid())) {}
    ~PartFile() {
        std::error_code ignored;
        if (!kept_) fs::remove(path_, ignored);
    }
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;
    const fs::path& path() const { return path_; }
    void keep_as(const fs::path& out) {
        std::error_code error;
        fs::rename(path_, out, error);
        if (error) throw Refusal{"cannot write " + out.string() + ": " + error.message(), 1};
        kept_ = true;
    }

  private:
    fs::path path_;
    bool kept_ = false;
};

void add_flags(std::vector<std::string>& argv, const char* const* flags) {
    for (; *flags; ++flags) argv.emplace_back(*flags);
}

std::vector<std::string> linux_command(const Options& opt, const fs::path& target) {
    std::vector<std::string> argv = {
        tool("cc", "gcc", "a Linux build needs a C compiler"),
        "-I" + kit_part(cc_kit::kIncludeDir, "the interface's headers").string()};
    argv.insert(argv.end(), opt.words.begin(), opt.words.end());
    argv.insert(argv.end(), {"-o", target.string(),
                             "-L" + kit_part(cc_kit::kLibDir, "the Linux platform").string()});
    add_flags(argv, cc_kit::kLinkFlags);
    return argv;
}

std::vector<std::string> dos_command(const Options& opt, const fs::path& target) {
    if (cc_kit::kDosFlags[0] == nullptr)
        throw Refusal{
            "this vga was built without the DOS runtime (its compiler made no 16-bit code)", 1};
    const fs::path kit = kit_part(cc_kit::kDosDir, "the DOS runtime");
    std::vector<std::string> argv = {tool("gcc", "gcc", "a DOS build needs GCC's -m16")};
    add_flags(argv, cc_kit::kDosFlags);
    if (std::any_of(opt.words.begin(), opt.words.end(),
                    [](const std::string& w) { return is_source(w) && is_cxx_source(w); }))
        add_flags(argv, cc_kit::kDosCxxFlags);
    argv.push_back("-I" + (kit / "include").string());
    argv.insert(argv.end(), opt.words.begin(), opt.words.end());
    std::vector<std::string> runtime;
    for (const auto& entry : fs::directory_iterator(kit / "runtime"))
        if (entry.path().extension() == ".o") runtime.push_back(entry.path().string());
    std::sort(runtime.begin(), runtime.end());
    argv.insert(argv.end(), runtime.begin(), runtime.end());
    add_flags(argv, cc_kit::kDosLinkFlags);
    argv.insert(argv.end(), {"-Wl,-T," + (kit / "dos.ld").string(), "-o", target.string()});
    return argv;
}

// The program compiled into a module (NAME.js and NAME.wasm), then the
// live page built again from its kit with that module beside the others.
int web_build(const Options& opt, const std::string& name, const fs::path& target,
              SignalScope& signals) {
    if (name.empty() ||
        name.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                               "0123456789_-") != std::string::npos)
        throw Refusal{
            "'" + name + "' cannot name a program on the page: letters, digits, '-' and '_' only",
            2};
    const std::string emcc = tool("emcc", "emscripten", "a web build needs emscripten");
    const std::string python = tool("python3", "python3", "a web build needs Python for its page");
    const fs::path kit = kit_part(cc_kit::kWebDir, "the live page's kit");
    if (fs::exists(kit / "modules" / (name + ".js")))
        throw Refusal{
            "the page has a program named " + name + " already; name the source otherwise", 2};
    TempFolder temp("vga-cc");
    const fs::path module = temp.path() / (name + ".js");
    std::vector<std::string> argv = {emcc, "-O2", "-I" + (kit / "include").string()};
    add_flags(argv, cc_kit::kWebCompileFlags);
    argv.insert(argv.end(), opt.words.begin(), opt.words.end());
    argv.insert(argv.end(), {"-o", module.string(), (kit / "lib/libvga13-web.a").string(),
                             // A main the page cannot call ((void) in C) is an error.
                             "-Wl,--fatal-warnings"});
    add_flags(argv, cc_kit::kWebLinkFlags);
    // Debian's emcc finds the node modules of its JavaScript passes there.
    const char* node_path = std::getenv("NODE_PATH");
    const int status =
        compile(argv, signals,
                node_path && *node_path ? std::vector<std::string>{}
                                        : std::vector<std::string>{"NODE_PATH=/usr/share/nodejs"});
    if (status != 0) return status;
    // The page as the kit's builder made it, with one more module.
    std::vector<std::string> page = {python, (kit / "make_page.py").string(), target.string()};
    std::ifstream args(kit / "page.args");
    for (std::string line; std::getline(args, line);)
        page.push_back(line.starts_with("--") ? line : (kit / line).string());
    if (page.size() < 4) throw Refusal{(kit / "page.args").string() + ": cannot be read", 1};
    page.insert(page.end(), {"--module", module.string()});
    return compile(page, signals);
}

int build(const Options& opt) {
    const auto first = std::find_if(opt.words.begin(), opt.words.end(), is_source);
    if (first == opt.words.end())
        throw Refusal{"no SOURCE (a .c, .cc, .cpp or .cxx file) given", 2};
    const Machine machine = opt.dos ? Machine::Dos : opt.web ? Machine::Web : Machine::Linux;
    const std::string stem = fs::path(*first).stem().string();
    const fs::path out = !opt.out.empty()          ? fs::path(opt.out)
                         : machine == Machine::Dos ? fs::path(stem + ".com")
                         : machine == Machine::Web ? fs::path(stem + ".html")
                                                   : fs::path(stem);
    // The compiler writes a temporary name and cannot tell that OUT is a source.
    for (const std::string& word : opt.words) {
        std::error_code error;
        if (is_source(word) && fs::equivalent(word, out, error))
            throw Refusal{"-o " + out.string() + " would replace the source " + word, 2};
    }
    SignalScope signals(kEndSignals, SignalScope::Action::Note);
    signals.hold();
    PartFile part(out);
    int status = 0;
    switch (machine) {
        case Machine::Linux:
            status = compile(linux_command(opt, part.path()), signals);
            break;
        case Machine::Dos:
            status = compile(dos_command(opt, part.path()), signals);
            break;
        case Machine::Web:
            status = web_build(opt, stem, part.path(), signals);
            break;
    }
    if (status == 0) part.keep_as(out);
    return status;
}

}  // namespace

void add_cc_command(CLI::App& app, int& status) {
    auto* cmd = app.add_subcommand(
        "cc", "Build a program written against pc.h, types.h and vga.h, for Linux, DOS or the web");
    cmd->footer(
        "vga cc [--dos | --web] SOURCE... [-o OUT] [compiler options]: SOURCE a C (.c) or C++ "
        "(.cc, .cpp, .cxx) file.  Words vga cc does not know reach the compiler as given, in "
        "order.  OUT is the first source's name without its suffix (NAME.com for DOS, NAME.html "
        "for the web) unless -o names it, written only when the build succeeds.  Exit status: "
        "the compiler's; 1 when a compiler is missing; 2 without a source.");
    auto opt = std::make_shared<Options>();
    auto* dos =
        cmd->add_flag("--dos", opt->dos,
                      "a DOS .COM (GCC's -m16 and the DOS runtime), as the programs' DOS build");
    cmd->add_flag("--web", opt->web,
                  "one self-contained live page with the program beside getpic and EmberOut (emcc)")
        ->excludes(dos);
    cmd->add_option("-o", opt->out, "the file to write")->type_name("OUT");
    cmd->allow_extras();
    cmd->callback([cmd, opt, &status] {
        opt->words = cmd->remaining();
        try {
            status = build(*opt);
        } catch (const Refusal& refusal) {
            std::fprintf(stderr, "vga cc: %s\n", refusal.message.c_str());
            status = refusal.status;
        }
    });
}

}  // namespace vga::cli
