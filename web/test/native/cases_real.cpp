// The cases over the real SDL 1.2 (Debian's, on SDL2).
#include <SDL.h>
#include <SDL_image.h>

#include "cases.h"

#define LIBRARY_NAME real_sdl
#include "cases.inc"
