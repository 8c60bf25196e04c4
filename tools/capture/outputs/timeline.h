// The timeline: what the capture saw, as text, one item a line, words
// separated by spaces; times are virtual milliseconds from tick 0 with three
// decimals. timeline.py is its one reader.
//
//   # what the capture saw, in virtual milliseconds from tick 0
//   fps N                          frames a second of the capture
//   frames N                       frames in it
//   pass_ms MS                     virtual time a pass took besides its wait
//   flip_ms MS                     virtual time a flip took
//   audio HZ CHANNELS FRAMES       the audio device as opened (if it opened)
//   music MS FILE loops N fade MS volume V
//                                  the music's fade-in (if the music started)
//   scene SLOT MS clock TICK       each slot as it began: the pass, its clock base
//   sample MS NAME channel C frames N
//                                  each sample started, its mixer channel and length
//   still FRAME MS ITEM FILE       each --at item: its frame, the frame's time,
//                                  the item as given, the PNG that holds it
//   flips N                        flips the demo made
//   passes N                       passes of its main loop
//   end MS                         when the demo returned
//
// The web build's sound log uses the audio, music and sample lines as they
// are here.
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
