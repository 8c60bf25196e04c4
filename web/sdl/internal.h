// Shared between the parts of the web SDL.
#pragma once

#include <stdint.h>

#include "SDL.h"

WEBSDL_BEGIN

// The parts of the web SDL: core.cpp (errors, clock, events, files) needs
// none of the others; video.cpp, image.cpp and mixer.cpp build on it; init.cpp
// starts and ends them all.

// core.cpp: starts the real clock at 0 (once); the demo's clock in
// microseconds: real time since then, or the virtual clock of a test run.
void websdl_clock_start(void);
uint64_t websdl_now_us(void);
// A flip happened: the virtual clock charges its cost.
void websdl_flip_done(void);

// core.cpp: empties the event queue and lets go of every key.
void websdl_events_clear(void);
// core.cpp: reads one little-endian 32-bit word of a prepared picture or
// sample; false at the end of the stream.
bool websdl_read_u32(SDL_RWops *src, Uint32 *value);

// video.cpp: a fresh surface in the display's format, its words zeroed; the
// display's end.
SDL_Surface *websdl_new_surface(int w, int h);
void websdl_video_quit(void);

// mixer.cpp: the sound device's end.
void websdl_audio_quit(void);

WEBSDL_END
