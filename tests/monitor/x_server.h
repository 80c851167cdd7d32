// An X server of the window tests' own, stopped (SIGTERM, so that it
// removes its socket and lock file) by its destructor.
#pragma once

#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace vga::testing {

// Xvfb on a free display number it picks itself (-displayfd).  It does not
// reset when its last client leaves: a reset refuses connections for a moment,
// and a window opening just after a screenshot was taken would find none.
class XServer {
  public:
    XServer(int width, int height) {
        int fds[2];
        if (pipe(fds) != 0) return;  // not close-on-exec: Xvfb writes the number to it
        server_ = std::make_unique<test::MarkedProcess>(
            std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                     std::to_string(width) + "x" + std::to_string(height) + "x24",
                                     "-nolisten", "tcp", "-noreset"});
        close(fds[1]);
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (!number.empty()) display_ = ":" + number;
    }
    ~XServer() {
        if (server_) server_->stop();
    }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;
    const std::string& display() const { return display_; }  // empty if it did not start

  private:
    std::unique_ptr<test::MarkedProcess> server_;
    std::string display_;
};

}  // namespace vga::testing
