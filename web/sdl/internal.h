// Shared between the parts of the web SDL.
#pragma once

#include <stdint.h>

#include "SDL.h"

WEBSDL_BEGIN

// The demo's clock in microseconds: real time since SDL_Init, or the virtual
// clock of a test run.
uint64_t websdl_now_us(void);
// A flip happened: the virtual clock charges its cost.
void websdl_flip_done(void);

// A fresh surface in the display's format, its words zeroed.
SDL_Surface *websdl_new_surface(int w, int h);

// Reads one little-endian 32-bit word of a prepared picture or sample;
// false at the end of the stream.
bool websdl_read_u32(SDL_RWops *src, Uint32 *value);

WEBSDL_END
