// Runs a command line tool for a test and hands back what it printed.
#pragma once

#include <cstdio>
#include <string>

namespace vga::testing {

// Runs `command` through the shell; its standard output, and its exit
// status in `status`.
inline std::string run_output(const std::string& command, int* status = nullptr) {
    std::string out;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    const int result = pclose(pipe);
    if (status) *status = result;
    return out;
}

inline bool have_program(const std::string& name) {
    int status = -1;
    run_output("command -v " + name + " >/dev/null 2>&1", &status);
    return status == 0;
}

}  // namespace vga::testing
