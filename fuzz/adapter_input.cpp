#include "fuzz/adapter_input.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

#include "adapter/adapter_file.h"
#include "adapter/bios_data.h"
#include "adapter/frame.h"
#include "adapter/frame_ring.h"
#include "adapter/frame_stream.h"
#include "adapter/keyboard.h"
#include "adapter/shared_state.h"
#include "lib/render/indexed_screen.h"

namespace vga::fuzz {

namespace {

void writeFile(const std::uint8_t* data, std::size_t size, const std::filesystem::path& file) {
    // Callers reuse the same path, so O_TRUNC is needed to keep an earlier, longer input from
    // showing through behind a shorter one.
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("cannot write " + file.string());
    const bool ok = (size == 0 || ::pwrite(fd, data, size, 0) == ssize_t(size)) &&
                    (size >= sizeof(SharedState) || ::ftruncate(fd, sizeof(SharedState)) == 0);
    ::close(fd);
    if (!ok) throw std::runtime_error("cannot write " + file.string());
}

}  // namespace

void openAdapterInput(const std::uint8_t* data, std::size_t size,
                      const std::filesystem::path& file) {
    writeFile(data, size, file);
    try {
        AdapterFile adapter = AdapterFile::open(file);
        render(snapshot(adapter.state()));
        FrameReader reader(adapter, FrameReader::Mode::Follow);
        reader.next(std::chrono::milliseconds(0));
        publish_frame(adapter);
        if (const auto frame = reader.next(std::chrono::milliseconds(0))) render(*frame);
        // The keyboard, its script and the data area as the file holds them.
        bios_retrace(adapter.state());
        std::uint16_t ax = 0x1100, flags = 0;
        keyboard_bios(adapter.state(), ax, 0, flags);
        read_keyboard_port(adapter.state(), 0x60);
    } catch (const AdapterError&) {
    }
}

}  // namespace vga::fuzz
