// The demo's sound, mixed as SDL_mixer mixes it, as a stream: the music from
// its start, fading in one step per mixing buffer and looping, and each
// sample on its channel from the moment it is started, every source scaled by
// its volume and added onto the sum with clipping, music first and then the
// channels in order. The page's audio thread runs this compiled to its own
// small WebAssembly module; the tests run it natively against the capture
// tool's soundtrack.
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
// Interleaved PCM in the device's channels, frames long. Returns an id above 0.
int mixer_add_music(int16_t *pcm, int frames);
int mixer_add_chunk(int16_t *pcm, int frames, int volume);

// The music from its start; loops -1 is without end; fade_ms 0 starts at full volume.
void mixer_music_start(int id, int loops, int fade_ms, int volume);
void mixer_music_volume(int volume);
void mixer_music_halt(void);
// A sample on the channel, from the next frame mixed (channel -1: the first
// free one). Returns the channel, or -1.
int mixer_play(int id, int channel);
// Everything stops.
void mixer_halt(void);

// Mixes the next `frames` frames (at most mixer_max_frames()) and returns
// them, interleaved.
const int16_t *mixer_render(int frames);
int mixer_max_frames(void);
// Frames mixed so far.
double mixer_position(void);

#ifdef __cplusplus
}
#endif
