// SDL_mixer for the web build. The page mixes by SDL_mixer's rules in its
// audio thread (the music fading in per mixing buffer, samples on the first
// free channel, clipped sums); this side loads, keeps the channel book and
// hands each request to the page at the moment the demo makes it.
#pragma once

#include "SDL.h"

WEBSDL_BEGIN

#define MIX_CHANNELS 8
#define MIX_MAX_VOLUME 128

typedef struct Mix_Chunk {
    int allocated;
    Uint8 *abuf;
    Uint32 alen;
    Uint8 volume;
} Mix_Chunk;

typedef struct _Mix_Music Mix_Music;

int Mix_OpenAudio(int frequency, Uint16 format, int channels, int chunksize);
void Mix_CloseAudio(void);

Mix_Music *Mix_LoadMUS(const char *file);
void Mix_FreeMusic(Mix_Music *music);
int Mix_FadeInMusic(Mix_Music *music, int loops, int ms);
int Mix_VolumeMusic(int volume);

Mix_Chunk *Mix_LoadWAV_RW(SDL_RWops *src, int freesrc);
void Mix_FreeChunk(Mix_Chunk *chunk);
int Mix_PlayChannelTimed(int channel, Mix_Chunk *chunk, int loops, int ticks);

WEBSDL_END

#define Mix_GetError SDL_GetError
#define Mix_SetError SDL_SetError
