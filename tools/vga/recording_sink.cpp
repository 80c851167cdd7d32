#include "tools/vga/recording_sink.h"

#include <unistd.h>

#include <cstdio>

#include "lib/files/fifo_reader.h"
#include "lib/files/output_file.h"

namespace vga::cli {

std::unique_ptr<FrameSink> make_recording_sink(const char* command, const std::string& target,
                                               const SinkOptions& options) {
    // Stays in scope until make_sink() has returned.
    const FifoReader reader(target);
    if (reader.missing())
        std::fprintf(stderr, "%s: waiting for a reader of %s\n", command, target.c_str());
    return make_sink(target, options);
}

bool recording_reader_left(const std::string& target) {
    return target == "-" && reader_left(STDOUT_FILENO);
}

}  // namespace vga::cli
