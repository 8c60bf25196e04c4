// The timeline: what a run on the virtual clock did when, as text, one item
// a line, words separated by spaces; times are virtual milliseconds from
// tick 0 with three decimals. This is its grammar, and these functions are
// its one writer: the capture tool writes whole timelines (--timeline FILE),
// the page's web SDL writes the audio, music and sample lines as its sound
// log. timeline.py beside this file is its one reader.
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
// Each function gives one line, without its line end.
#pragma once

#include <cstdint>
#include <string>

namespace playback {

enum class TimeUnit { ms, s };

// Microseconds as a decimal, exactly: milliseconds with three decimals
// (12500.000) or seconds with six (12.500000); then, for fewer, trailing
// zeros dropped down to `least_decimals` (12.5 for 1, 12.500 for 3) and a
// point left without decimals with them (12 for 0). The one way the players
// write a time as text.
std::string time_text(std::uint64_t us, TimeUnit unit, int least_decimals = 6);

namespace timeline {

// The first line.
std::string heading();
// fps, frames, flips, passes: a count.
std::string count(const char *key, long long n);
// pass_ms, flip_ms, end: a time.
std::string time(const char *key, std::uint64_t us);
std::string audio(int frequency, int channels, int chunksize);
std::string music(std::uint64_t at_us, const std::string &file, int loops, int fade_ms, int volume);
std::string scene(int slot, std::uint64_t at_us, std::uint32_t clock);
std::string sample(std::uint64_t at_us, const std::string &name, int channel, std::uint64_t frames);
std::string still(int frame, std::uint64_t at_us, const std::string &item, const std::string &file);

}  // namespace timeline

}  // namespace playback
