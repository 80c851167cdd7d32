// libFuzzer target: an adapter state file someone else wrote, opened and used. The input is
// the file with its trailing zero bytes left off (see adapter_input.h).

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz/adapter_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::filesystem::path file = [] {
        const char* dir = std::getenv("TMPDIR");
        std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/vga-fuzz-XXXXXX";
        if (!mkdtemp(pattern.data())) std::abort();
        return std::filesystem::path(pattern) / "adapter";
    }();
    vga::fuzz::openAdapterInput(data, size, file);
    return 0;
}
