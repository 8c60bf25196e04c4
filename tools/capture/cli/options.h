// What the user asked the capture for: its command line, read from one
// table of options (which also writes --help).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "outputs/convert.h"
#include "outputs/staging.h"
#include "recording/session.h"

namespace capture {

// One item of --at: a time from the start, or a time into a scene.
struct AtItem {
    std::string text;
    int slot = -1;  // -1: from the start
    std::uint64_t us = 0;
};

struct Options {
    Settings settings;
    std::string video, lossless, frames, contact_sheet, soundtrack, timeline, flip_hashes;
    std::string media;
    std::vector<AtItem> at;
    int png_level = 6;
    int scale = 0;     // --scale, 0 when not given
    int size = 0;      // --size: the height of the 16:9 picture, 0 when not given
    Geometry geometry;  // the output picture the two make
};

// Reads the command line. Prints --help and exits with 0 when asked; refuses
// a mistake with one line and status 2. Paths come back absolute.
Options read_options(int argc, char **argv);

// Each output file asked for, with its option and the kind of file it must
// be: for the checks before anything is written.
std::vector<Destination> output_files(const Options &options);

}  // namespace capture
