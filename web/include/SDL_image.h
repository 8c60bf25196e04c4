// SDL_image for the web build: IMG_Load reads pictures that were decoded at
// build time by the native SDL_image and stored as display-format words, so
// that every pixel is the native one.
#pragma once

#include "SDL.h"

WEBSDL_BEGIN

SDL_Surface *IMG_Load(const char *file);

WEBSDL_END

#define IMG_GetError SDL_GetError
#define IMG_SetError SDL_SetError
