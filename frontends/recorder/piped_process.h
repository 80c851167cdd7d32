// A child process fed through its standard input, for encoders run as
// command-line tools.  The program is searched on PATH and started without
// a shell; it inherits only the standard streams, and its standard error is
// kept for the message should it fail.  It runs in a process group of its
// own, so that the terminal's Ctrl-C, meant for the recorded command, does
// not cut the file it is finishing.
#pragma once

#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "child.h"

namespace vga {

class ProgramMissing : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class PipedProcess {
  public:
    // Throws ProgramMissing when argv[0] is not found on PATH.
    explicit PipedProcess(const std::vector<std::string>& argv);
    ~PipedProcess();  // closes its input and waits, when finish() was not called
    PipedProcess(const PipedProcess&) = delete;
    PipedProcess& operator=(const PipedProcess&) = delete;

    // Throws std::runtime_error when the process stopped reading.
    void write(std::span<const unsigned char> bytes);
    // Closes its input and waits; the exit status, 128 + signal if killed.
    int finish();
    // The last line it wrote to its standard error, once finished.
    std::string last_error_line() const;
    // All it wrote to its standard error, once finished.
    const std::string& errors() const { return errors_; }

  private:
    std::string name_;
    std::unique_ptr<ChildCommand> process_;
    int input_ = -1;
    int error_file_ = -1;  // its standard error, an anonymous file
    int status_ = 0;
    std::string errors_;
};

}  // namespace vga
