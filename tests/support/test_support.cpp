#include "test_support.h"

#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "frame_sink.h"
#include "record_run.h"

namespace vga::test {
namespace {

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
    std::string pattern = (std::filesystem::temp_directory_path() / "vga-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

TestAdapter::TestAdapter() : path_(dir_ / "adapter"), file_(AdapterFile::open(path_)) {
    file_.state().clock = static_cast<std::uint8_t>(Clock::Virtual);
}

ProgramRun TestAdapter::run(const std::vector<std::string>& argv,
                            const std::function<void(const Frame&)>& each) {
    ProgramRun result;
    CallbackSink sink(each ? each : [&result](const Frame& f) { result.frames.push_back(f); });
    RunOptions options;
    options.argv = argv;
    options.stdout_path = dir_ / "stdout";
    options.stderr_path = dir_ / "stderr";
    result.status = record_run(file_, options, &sink);
    result.out = read_file(options.stdout_path);
    result.err = read_file(options.stderr_path);
    return result;
}

std::vector<std::uint8_t> picture_file(const std::vector<std::uint8_t>& palette768,
                                       const std::vector<std::uint8_t>& pixels64000,
                                       std::size_t size) {
    std::vector<std::uint8_t> bytes(128, 0x5A);
    bytes.insert(bytes.end(), palette768.begin(), palette768.end());
    bytes.insert(bytes.end(), pixels64000.begin(), pixels64000.end());
    bytes.resize(size, 0xEE);
    return bytes;
}

}  // namespace vga::test
