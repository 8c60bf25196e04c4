// SDL_mixer for the web build. The page mixes by SDL_mixer's rules in its
// audio thread (the music fading in per mixing buffer, samples on the first
// free channel, clipped sums); this side loads, keeps the channel book and
// hands each request to the page at the moment the demo makes it.
#pragma once

#include "SDL.h"

WEBSDL_BEGIN

#define MIX_CHANNELS 8
#define MIX_DEFAULT_FREQUENCY 22050
#define MIX_DEFAULT_FORMAT AUDIO_S16LSB
#define MIX_DEFAULT_CHANNELS 2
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
int Mix_QuerySpec(int *frequency, Uint16 *format, int *channels);
int Mix_AllocateChannels(int numchans);

Mix_Music *Mix_LoadMUS(const char *file);
void Mix_FreeMusic(Mix_Music *music);
int Mix_FadeInMusic(Mix_Music *music, int loops, int ms);
int Mix_PlayMusic(Mix_Music *music, int loops);
int Mix_VolumeMusic(int volume);
int Mix_HaltMusic(void);

Mix_Chunk *Mix_LoadWAV_RW(SDL_RWops *src, int freesrc);
#define Mix_LoadWAV(file) Mix_LoadWAV_RW(SDL_RWFromFile(file, "rb"), 1)
void Mix_FreeChunk(Mix_Chunk *chunk);
int Mix_PlayChannelTimed(int channel, Mix_Chunk *chunk, int loops, int ticks);
#define Mix_PlayChannel(channel, chunk, loops) Mix_PlayChannelTimed(channel, chunk, loops, -1)
int Mix_HaltChannel(int channel);

WEBSDL_END

#define Mix_GetError SDL_GetError
#define Mix_SetError SDL_SetError
