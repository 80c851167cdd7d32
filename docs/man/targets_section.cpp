// Writes a manual page's scdoc source with its line "@TARGETS@" replaced by
// the list of recording targets, made from the table the recorders use.
//   targets_section IN.scd OUT.scd
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "lib/targets/targets.h"

namespace {

// "FILE.gif" as the manual shows it: "_FILE_.gif".
std::string heading(std::string_view shown) {
    // The split falls at the first dot or slash, so "DIR/" becomes "_DIR_/". One of them must be
    // there: without it end is npos and the second substr throws std::out_of_range.
    const std::size_t end = shown.find_first_of("./");
    return "_" + std::string(shown.substr(0, end)) + "_" + std::string(shown.substr(end));
}

std::string section() {
    std::ostringstream out;
    out << "Chosen by the ending, in any case (*.GIF* is *.gif*):\n\n";
    for (const vga::TargetType& type : vga::target_types()) {
        out << heading(type.shown) << "\n\t" << vga::target_manual(type);
        if (type.scales) out << " Takes *--scale*.";
        if (type.streams) out << " Can go to standard output.";
        out << "\n\n";
    }
    out << "*-* with *--format* _ENDING_\n"
           "\tStandard output, written as a target with that ending is; one of "
        << vga::target_endings(true)
        << ". *vga run* gives the command's own standard output to its standard error "
           "meanwhile.\n\n"
           "An empty target, one with another ending, *-* without *--format* (or with "
           "an ending that cannot go to standard output), and a FIFO or device with such an "
           "ending are usage errors.";
    return out.str();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: targets_section IN.scd OUT.scd\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "targets_section: cannot read %s\n", argv[1]);
        return 1;
    }
    // The page is gathered in memory first, so that an input without the placeholder leaves
    // OUT.scd untouched.
    std::ostringstream page;
    bool replaced = false;
    for (std::string line; std::getline(in, line);) {
        // The whole line has to match: with a space or carriage return beside it, the placeholder
        // is copied as ordinary text.
        if (line == "@TARGETS@") {
            page << section() << "\n";
            replaced = true;
        } else {
            page << line << "\n";
        }
    }
    if (!replaced) {
        std::fprintf(stderr, "targets_section: %s has no line @TARGETS@\n", argv[1]);
        return 1;
    }
    std::ofstream out(argv[2]);
    out << page.str();
    // Closing flushes what is still buffered, so the test below sees a late write error as well as
    // a file that never opened.
    out.close();
    if (!out) {
        std::fprintf(stderr, "targets_section: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
