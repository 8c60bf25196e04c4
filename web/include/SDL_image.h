// SDL_image for the web build: IMG_Load reads pictures that were decoded at
// build time by the native SDL_image and stored as display-format words, so
// that every pixel is the native one.
#pragma once

#include "SDL.h"

WEBSDL_BEGIN

SDL_Surface *IMG_Load(const char *file);

WEBSDL_END

// This IMG_Load (and this Mix_LoadWAV_RW) decodes no file format, so the
// demo's check of media files (src/runtime/picture.h) has nothing to keep
// from it: the pictures and samples were checked and decoded when the site
// was built.
#define WEBSDL_PREDECODED_MEDIA 1

#define IMG_GetError SDL_GetError
#define IMG_SetError SDL_SetError
