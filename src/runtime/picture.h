// One picture as the demo loads it: the file checked against what the
// demo's pictures can be, then decoded by SDL_image, then copied into the
// display's format and keyed. And the like check of a sample before
// SDL_mixer loads it.
//
// The check comes first because SDL_image picks its decoder by the file's
// content, not its name, and some of its decoders crash on malformed files
// (a GIF whose image is zero pixels wide, for one); SDL's WAV loader takes
// a data chunk's length on trust and asks for that much memory. A file that
// fails the check never reaches the library; the demo treats it as a
// missing one.
#pragma once

#include <cstddef>
#include <string>

#include <SDL.h>

#include "catalogue.h"

// The largest picture file and the largest side the check lets through:
// far above the demo's own (the screen is 640x480), and small enough that
// a surface's row length and size stay within SDL's limits.
constexpr std::size_t max_picture_bytes = 16u << 20;
constexpr int max_picture_side = 4096;

// Whether `data` can be a picture of `format` for SDL_image to decode: the
// format's signature, a width and height from 1 to max_picture_side, and
// for a GIF, a block structure that ends in its trailer with every image
// inside the logical screen and a colour table for it. False, with the
// reason as a short clause ("it does not begin like a GIF file"), when not.
bool picture_fits(PictureFormat format, const unsigned char *data, std::size_t size, std::string &reason);

// The same for a file, read whole (media_files.cpp). A file that cannot be
// opened gets SDL's reason ("Couldn't open NAME").
bool picture_file_fits(const char *file, PictureFormat format, std::string &reason);

// The demo's copy of a decoded picture: `loaded` converted to the display's
// format (freed either way), with black as its colour key when `keyed`.
// Null, with the reason, when the picture has no pixels or does not convert
// to 32 bits a pixel, which the scenes write directly.
SDL_Surface *display_copy(SDL_Surface *loaded, bool keyed, std::string &reason);

// The longest sample the check lets through, and the largest sample file.
constexpr int max_sample_seconds = 60;
constexpr std::size_t max_sample_bytes = 16u << 20;

// Whether `data` can be a WAV sample for SDL_mixer: a RIFF WAVE file whose
// chunks all lie within it, with a format chunk (channels, rate and bits
// not 0, in an encoding the mixer decodes: 8- or 16-bit PCM, A-law, mu-law,
// Microsoft or IMA ADPCM, plain or in the extensible format) before a data
// chunk that is not empty and holds at most max_sample_seconds of sound.
// False, with the reason, when not.
bool sample_fits(const unsigned char *data, std::size_t size, std::string &reason);

// The same for a file, read whole (media_files.cpp). A file that cannot be
// opened passes: the loader then finds it missing, which is no danger and
// no news.
bool sample_file_fits(const char *file, std::string &reason);
