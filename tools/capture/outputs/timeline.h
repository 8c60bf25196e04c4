// The capture's timeline (--timeline FILE): what it saw, every line of it,
// in the grammar of playback/timeline.h, which lists the lines and writes
// each one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "recording/session.h"

namespace capture {

// A still asked for with --at.
struct Still {
    std::string item;  // as given: 12.5, 4:1.6
    std::string file;  // the PNG's name: at_12.500s.png
    int frame = -1;
};

// The timeline's text.
std::string timeline_text(const Session &session, const std::vector<Still> &stills, std::uint64_t ended_us);

}  // namespace capture
