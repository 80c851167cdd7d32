// Runs a command line tool through the shell for a test and hands back what
// it printed, by the one process runner of test support.
#pragma once

#include <cstdio>
#include <string>

#include "tests/support/test_support.h"

namespace vga::testing {

// Runs `command` through the shell; its standard output, and its exit
// status (as a shell reports it: 128 + signal when a signal ended it) in
// `status`.  What it writes to standard error is passed on to ours.
inline std::string run_output(const std::string& command, int* status = nullptr) {
    const test::Finished run = test::run_shell(command);
    std::fputs(run.err.c_str(), stderr);
    if (status) *status = run.status;
    return run.out;
}

inline bool have_program(const std::string& name) {
    int status = -1;
    run_output("command -v " + name + " >/dev/null 2>&1", &status);
    return status == 0;
}

}  // namespace vga::testing
