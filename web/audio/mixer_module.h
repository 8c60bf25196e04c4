// The page's sound mixer as its audio thread sees it: the demo's music and
// samples handed over by id, each request as it comes, and the mix one
// render quantum at a time. The rules are SDL_mixer's (playback/mixing.h);
// this is only their C face, compiled to a WebAssembly module of its own
// with these functions as its exports.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// A fresh mixer for the device: rate, channels (1 or 2), frames per mixing
// buffer. Forgets everything loaded.
void mixer_reset(int frequency, int channels, int chunksize);
// Room for `values` 16-bit values, for the caller to fill before it adds them
// as music or a sample; null when there is no room.
int16_t *mixer_alloc(int values);
// Interleaved PCM in the device's channels, frames long, from mixer_alloc:
// the mixer keeps it. Returns an id above 0, or 0.
int mixer_add_music(int16_t *pcm, int frames);
int mixer_add_chunk(int16_t *pcm, int frames, int volume);

// The music from its start at `volume`; loops and fade_ms as Mix_FadeInMusic.
void mixer_music_start(int id, int loops, int fade_ms, int volume);
void mixer_music_volume(int volume);
// A sample on the channel, from the next frame mixed (channel -1: the first
// free one). Returns the channel, or -1.
int mixer_play(int id, int channel);
// Everything stops.
void mixer_halt(void);

// Mixes the next `frames` frames (at most mixer_max_frames()) and returns
// them, interleaved.
const int16_t *mixer_render(int frames);
int mixer_max_frames(void);

#ifdef __cplusplus
}
#endif
