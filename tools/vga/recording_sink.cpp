#include "tools/vga/recording_sink.h"

#include <cstdio>

#include "lib/files/fifo_reader.h"

namespace vga::cli {

std::unique_ptr<FrameSink> make_recording_sink(const char* command, const std::string& target,
                                               const SinkOptions& options) {
    const FifoReader reader(target);
    if (reader.missing())
        std::fprintf(stderr, "%s: waiting for a reader of %s\n", command, target.c_str());
    return make_sink(target, options);
}

}  // namespace vga::cli
