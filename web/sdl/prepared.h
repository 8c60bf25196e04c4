// The forms in which the web build's media arrive: decoded at build time by
// the native SDL_image and SDL_mixer (web/prepare), read back here. All
// numbers are 32-bit little-endian.
//
// A picture: "LUMOVApx", version 1, width, height, SDL flags (only
// SDL_SRCCOLORKEY is kept), colour key, then width x height pixel words in
// the display's format, row by row.
//
// A sample: "LUMOVAau", version 1, frequency, channels, the byte count, then
// the sample data as the native mixer holds it (signed 16-bit, interleaved).
#pragma once

#define LUMOVA_PICTURE_MAGIC "LUMOVApx"
#define LUMOVA_SAMPLE_MAGIC "LUMOVAau"
#define LUMOVA_PREPARED_VERSION 1

// The bytes before a picture's pixel words and before a sample's data.
#define LUMOVA_PICTURE_HEAD 28
#define LUMOVA_SAMPLE_HEAD 24
