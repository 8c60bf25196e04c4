// SDL_mixer for the web build: the loading, the channel book and the
// requests. The mixing itself runs in the page's audio thread (web/audio),
// by SDL_mixer's rules (playback/mixing.h), which also pick the channel; every
// request is also written to the page's sound log with the demo's clock, as
// the timeline's lines (playback/timeline.h).
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "SDL_mixer.h"
#include "internal.h"
#include "playback/mixing.h"
#include "playback/timeline.h"
#include "platform.h"
#include "prepared.h"

WEBSDL_BEGIN

struct _Mix_Music {
    int id;
    char name[64];
};

namespace {

bool audio_open = false;
int device_frequency = 0, device_channels = 0, device_chunksize = 0;
int music_volume = MIX_MAX_VOLUME;

// A loaded sample: its page id and its name for the log.
struct Loaded {
    Mix_Chunk *chunk;
    int id;
    char name[64];
};
const int LOADED_MAX = 64;
Loaded loaded[LOADED_MAX];
int loaded_count = 0;

// When each channel's sample ends, on the demo's clock.
mixing::ChannelBook channel_book;

// "soikkeli.wav" or "media/soikkeli.wav" as "soikkeli".
void base_name(const char *path, char *out, size_t size)
{
    const char *slash = strrchr(path, '/');
    const char *start = slash != NULL ? slash + 1 : path;
    snprintf(out, size, "%s", start);
    char *dot = strrchr(out, '.');
    if (dot != NULL && dot != out)
        *dot = '\0';
}

}  // namespace

int Mix_OpenAudio(int frequency, Uint16 format, int channels, int chunksize)
{
    if (audio_open) {
        return 0;
    }
    if (format != AUDIO_S16LSB || (channels != 1 && channels != 2) || frequency <= 0 || chunksize <= 0) {
        SDL_SetError("Only signed 16-bit little-endian sound is supported here");
        return -1;
    }
    if (lumova_audio_open(frequency, channels, chunksize) != 0) {
        SDL_SetError("The page has no sound output");
        return -1;
    }
    audio_open = true;
    device_frequency = frequency;
    device_channels = channels;
    device_chunksize = chunksize;
    music_volume = MIX_MAX_VOLUME;
    channel_book = mixing::ChannelBook();
    lumova_log(playback::timeline::audio(frequency, channels, chunksize).c_str());
    return 0;
}

void Mix_CloseAudio(void)
{
    if (!audio_open)
        return;
    lumova_audio_close();
    audio_open = false;
}

void websdl_audio_quit(void)
{
    Mix_CloseAudio();
}

Mix_Music *Mix_LoadMUS(const char *file)
{
    if (!audio_open) {
        SDL_SetError("Audio device hasn't been opened");
        return NULL;
    }
    SDL_RWops *probe = SDL_RWFromFile(file, "rb");
    if (probe == NULL)
        return NULL;
    SDL_RWclose(probe);
    int id = lumova_music_load(file);
    if (id <= 0) {
        SDL_SetError("Unrecognized music format");
        return NULL;
    }
    Mix_Music *music = (Mix_Music *)calloc(1, sizeof(Mix_Music));
    if (music == NULL) {
        SDL_SetError("Out of memory");
        return NULL;
    }
    music->id = id;
    snprintf(music->name, sizeof music->name, "%s", file);
    return music;
}

void Mix_FreeMusic(Mix_Music *music)
{
    free(music);
}

int Mix_VolumeMusic(int volume)
{
    int previous = music_volume;
    if (volume >= 0) {
        music_volume = volume > MIX_MAX_VOLUME ? MIX_MAX_VOLUME : volume;
        if (audio_open)
            lumova_music_volume(music_volume);
    }
    return previous;
}

int Mix_FadeInMusic(Mix_Music *music, int loops, int ms)
{
    if (music == NULL) {
        SDL_SetError("music parameter was NULL");
        return -1;
    }
    if (!audio_open) {
        SDL_SetError("Audio device hasn't been opened");
        return -1;
    }
    lumova_music_start(music->id, loops, ms, music_volume);
    lumova_log(playback::timeline::music(websdl_now_us(), music->name, loops, ms, music_volume).c_str());
    return 0;
}

Mix_Chunk *Mix_LoadWAV_RW(SDL_RWops *src, int freesrc)
{
    if (src == NULL) {
        SDL_SetError("Mix_LoadWAV_RW with NULL src");
        return NULL;
    }
    Mix_Chunk *chunk = NULL;
    char magic[8];
    Uint32 version = 0, frequency = 0, channels = 0, bytes = 0;
    if (!audio_open) {
        SDL_SetError("Audio device hasn't been opened");
    } else if (SDL_RWread(src, magic, 1, 8) != 8 || memcmp(magic, LUMOVA_SAMPLE_MAGIC, 8) != 0 ||
               !websdl_read_u32(src, &version) || version != LUMOVA_PREPARED_VERSION || !websdl_read_u32(src, &frequency) ||
               !websdl_read_u32(src, &channels) || !websdl_read_u32(src, &bytes)) {
        SDL_SetError("Unrecognized audio format");
    } else if ((int)frequency != device_frequency || (int)channels != device_channels || bytes > (64u << 20)) {
        SDL_SetError("The sample was prepared for another sound format");
    } else {
        chunk = (Mix_Chunk *)calloc(1, sizeof(Mix_Chunk));
        Uint8 *data = (Uint8 *)malloc(bytes > 0 ? bytes : 1);
        if (chunk == NULL || data == NULL || (bytes > 0 && SDL_RWread(src, data, 1, (int)bytes) != (int)bytes)) {
            SDL_SetError("The sample data ends early");
            free(chunk);
            free(data);
            chunk = NULL;
        } else {
            chunk->allocated = 1;
            chunk->abuf = data;
            chunk->alen = bytes;
            chunk->volume = MIX_MAX_VOLUME;
            // Sound still on its way comes before the demo first plays it.
            lumova_media_later(src->name, LUMOVA_SAMPLE_HEAD, data, (int)bytes);
            if (loaded_count < LOADED_MAX) {
                Loaded &l = loaded[loaded_count++];
                l.chunk = chunk;
                l.id = lumova_chunk_load(data, (int)bytes, chunk->volume);
                base_name(src->name, l.name, sizeof l.name);
            }
        }
    }
    if (freesrc)
        SDL_RWclose(src);
    return chunk;
}

// Forgets the chunk, so that it cannot be played again, and frees it. The
// page's mixer keeps its own copy of the sound until the device is opened
// afresh, so a chunk freed while it plays there plays on to its end, where
// SDL_mixer would cut it short; the demo frees its samples only after
// Mix_CloseAudio, when nothing plays.
void Mix_FreeChunk(Mix_Chunk *chunk)
{
    if (chunk == NULL)
        return;
    for (int i = 0; i < loaded_count; i++) {
        if (loaded[i].chunk == chunk) {
            loaded[i] = loaded[--loaded_count];
            break;
        }
    }
    if (chunk->allocated) {
        lumova_media_freed(chunk->abuf);
        free(chunk->abuf);
    }
    free(chunk);
}

int Mix_PlayChannelTimed(int channel, Mix_Chunk *chunk, int loops, int ticks)
{
    (void)loops;
    (void)ticks;
    if (chunk == NULL) {
        SDL_SetError("Tried to play a NULL chunk");
        return -1;
    }
    if (!audio_open) {
        SDL_SetError("Audio device hasn't been opened");
        return -1;
    }
    const Loaded *which = NULL;
    for (int i = 0; i < loaded_count; i++) {
        if (loaded[i].chunk == chunk)
            which = &loaded[i];
    }
    if (which == NULL || which->id <= 0) {
        SDL_SetError("Tried to play a chunk that was not loaded");
        return -1;
    }
    // The first channel that is not playing, as the mixer picks it.
    const uint64_t now = websdl_now_us();
    const uint64_t frames = chunk->alen / (Uint32)(2 * device_channels);
    if (channel < 0) {
        channel = channel_book.first_free(now);
        if (channel < 0) {
            SDL_SetError("No free channels available");
            return -1;
        }
    } else if (channel >= MIX_CHANNELS) {
        SDL_SetError("Invalid channel");
        return -1;
    }
    channel_book.start(channel, now, frames * 1000000 / (uint64_t)device_frequency);
    lumova_chunk_play(which->id, channel);
    lumova_log(playback::timeline::sample(now, which->name, channel, frames).c_str());
    return channel;
}

WEBSDL_END
