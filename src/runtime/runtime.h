// Start-up, the main loop and shut-down, the per-pass quit check, the asset
// loading, and the small pieces of the hand-over that every scene shares.
#pragma once

#include <string>

#include <SDL.h>
#include <SDL_mixer.h>

#include "runtime/entry.h"

// Puts every shared global back to its value at program start, so that the
// demo can run again in the same process (the capture's dry run, the tests).
// It frees nothing: pictures and sounds still loaded are the caller's.
void demo_reset();

// The per-pass quit check: one event poll, then the Escape key.
void tapahtumat();

// Loads the twelve pictures into kuvat[], converted to the display's format,
// with black as colour key on slots 2, 3, 5, 9, 10 and 11. Each picture that
// does not load gets a line on standard error (its name, the folder, the
// reason); when none loads, one line says so.
void lataas_kuvat();
// The working directory, where the media are looked for, as an absolute path.
std::string tyokansio();
// Loads the music (printing "jee" or "eimetsaa") and the five samples.
void lataas_musat();
// Frees the loaded pictures.
void release_pics();
// Frees the music and the samples. The demo itself leaves them to the end of
// the process (closing the audio device stops them); whatever plays the demo
// again in the same process (the capture's dry run, the tests) calls this
// first, before demo_reset() forgets them.
void release_sounds();
// The global that sample i of the catalogue loads into (vorsenna for 0, ...).
Mix_Chunk *&sample_chunk(int i);

// The scene clock: a fresh tick reading minus temp3, unsigned.
Uint32 kello();
// The tick line: a fresh tick reading and "\n" on standard output.
void tulosta_aika();
