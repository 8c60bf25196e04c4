/*
 * Mixes the demo's sound as a stream from file-scope state. Buffers are registered once as sources
 * and addressed by id from 1; the music and eight channels each point at a source and count the
 * frames they have played. mixer_reset must come first for a new device, and it frees every
 * registered buffer, so buffers are allocated with mixer_alloc and handed over when added. Each
 * render zeroes one static buffer, adds the music, then channels 0 to 7 in order with clipping,
 * and advances the position; the returned pointer is overwritten by the next render.
 */
#include "mixer_core.h"

#include <stdlib.h>
#include <string.h>

namespace {

const int MAX_VOLUME = 128;
const int CHANNELS = 8;
const int MAX_FRAMES = 4096;
const int SOURCES = 32;

struct Source {
    int16_t *pcm;
    int64_t frames;
    int volume;
};

struct Channel {
    int source;      // 0: silent
    int64_t played;  // frames of it mixed so far
};

struct Music {
    int source;      // 0: none
    int64_t played;  // frames mixed since it started, loops included
    int64_t plays;   // how many times through; -1 without end
    int fade_steps;
};

int frequency = 44100;
int channels = 2;
int chunksize = 1024;
// Slot 0 is never filled, so a source of 0 in Music or Channel means nothing plays.
Source sources[SOURCES + 1];
int source_count = 0;
Music music;
int music_volume = MAX_VOLUME;
Channel playing[CHANNELS];
// Sized for stereo; mono uses only the first half.
int16_t out[MAX_FRAMES * 2];
double position = 0;

inline int scaled(int value, int volume)
{
    // Integer division truncates toward zero: 1000 at volume 64 gives 500, and -3 at volume 64
    // gives -1.
    return value * volume / MAX_VOLUME;
}

inline int16_t clipped_sum(int a, int b)
{
    int sum = a + b;
    return (int16_t)(sum > 32767 ? 32767 : sum < -32768 ? -32768 : sum);
}

// Returns 0 with no buffer, a negative length or all 32 slots used; the buffer is then not
// registered, so mixer_reset will not free it. The volume is clamped to 0..128.
int add_source(int16_t *pcm, int frames, int volume)
{
    if (pcm == NULL || frames < 0 || source_count == SOURCES)
        return 0;
    source_count++;
    sources[source_count] = {pcm, frames, volume < 0 ? 0 : volume > MAX_VOLUME ? MAX_VOLUME : volume};
    return source_count;
}

}  // namespace

extern "C" {

void mixer_reset(int freq, int chans, int chunk)
{
    for (int i = 1; i <= source_count; i++)
        free(sources[i].pcm);
    source_count = 0;
    frequency = freq > 0 ? freq : 44100;
    channels = chans == 1 ? 1 : 2;
    chunksize = chunk > 0 ? chunk : 1024;
    music = Music{0, 0, 0, 0};
    music_volume = MAX_VOLUME;
    memset(playing, 0, sizeof playing);
    position = 0;
}

int16_t *mixer_alloc(int values)
{
    if (values < 0)
        return NULL;
    return (int16_t *)malloc((size_t)(values > 0 ? values : 1) * sizeof(int16_t));
}

int mixer_add_music(int16_t *pcm, int frames)
{
    return add_source(pcm, frames, MAX_VOLUME);
}

int mixer_add_chunk(int16_t *pcm, int frames, int volume)
{
    return add_source(pcm, frames, volume);
}

void mixer_music_start(int id, int loops, int fade_ms, int volume)
{
    if (id <= 0 || id > source_count)
        return;
    // Played once when asked for no loop or one.
    music = Music{id, 0, loops < 0 ? -1 : (loops < 1 ? 1 : loops), 0};
    // A negative volume keeps the current level.
    music_volume = volume < 0 ? music_volume : volume > MAX_VOLUME ? MAX_VOLUME : volume;
    // One fade step per mixing buffer: the fade time over the buffer's
    // length in whole milliseconds.
    int ms_per_step = (int)((float)chunksize * 1000.0f / (float)frequency);
    // At chunksize 1024 and 44100 Hz a step is 1024000 / 44100 = 23.2, truncated to 23 ms, so a
    // 1000 ms fade takes 1000 / 23 = 43 steps.
    music.fade_steps = fade_ms > 0 && ms_per_step > 0 ? fade_ms / ms_per_step : 0;
}

void mixer_music_volume(int volume)
{
    if (volume >= 0)
        music_volume = volume > MAX_VOLUME ? MAX_VOLUME : volume;
}

void mixer_music_halt(void)
{
    music.source = 0;
}

int mixer_play(int id, int channel)
{
    if (id <= 0 || id > source_count)
        return -1;
    // The lowest silent channel is taken; if none is silent the channel stays -1 and is refused
    // below. A channel given by number is taken over, cutting off what played on it.
    if (channel < 0) {
        for (int i = 0; i < CHANNELS; i++) {
            if (playing[i].source == 0) {
                channel = i;
                break;
            }
        }
    }
    if (channel < 0 || channel >= CHANNELS)
        return -1;
    playing[channel] = Channel{id, 0};
    return channel;
}

void mixer_halt(void)
{
    music.source = 0;
    memset(playing, 0, sizeof playing);
}

int mixer_max_frames(void)
{
    return MAX_FRAMES;
}

double mixer_position(void)
{
    return position;
}

const int16_t *mixer_render(int frames)
{
    if (frames < 0)
        frames = 0;
    if (frames > MAX_FRAMES)
        frames = MAX_FRAMES;
    const int n = frames * channels;
    memset(out, 0, (size_t)n * sizeof(int16_t));

    if (music.source != 0) {
        const Source &s = sources[music.source];
        for (int f = 0; f < frames && music.source != 0; f++) {
            // The music stops once the whole passes through the source reach plays; with 1000
            // frames and plays 2 it stops at played 2000. With plays -1 it loops until halted.
            if (s.frames == 0 || (music.plays >= 0 && music.played / s.frames >= music.plays)) {
                music.source = 0;
                break;
            }
            int volume = music_volume;
            if (music.fade_steps > 0) {
                // Steps count whole mixing buffers from the music's start, from 1: frames 0 to
                // 1023 at chunksize 1024 are step 1, so with 43 steps the first buffer plays at
                // 1/43 of the level and step 43 reaches it in full.
                int64_t step = music.played / chunksize + 1;
                if (step <= music.fade_steps)
                    volume = (int)(music_volume * step / music.fade_steps);
            }
            // The modulo wraps each loop back to the source's first frame.
            const int16_t *from = &s.pcm[(music.played % s.frames) * channels];
            for (int c = 0; c < channels; c++)
                out[f * channels + c] = clipped_sum(out[f * channels + c], scaled(from[c], volume));
            music.played++;
        }
    }

    for (int i = 0; i < CHANNELS; i++) {
        Channel &ch = playing[i];
        if (ch.source == 0)
            continue;
        const Source &s = sources[ch.source];
        // Equals the source's volume, which was already clamped to 0..128.
        const int volume = MAX_VOLUME * s.volume / MAX_VOLUME;
        for (int f = 0; f < frames; f++) {
            // A channel that runs out is made silent at once, so mixer_play can reuse it.
            if (ch.played >= s.frames) {
                ch.source = 0;
                break;
            }
            const int16_t *from = &s.pcm[ch.played * channels];
            for (int c = 0; c < channels; c++)
                out[f * channels + c] = clipped_sum(out[f * channels + c], scaled(from[c], volume));
            ch.played++;
        }
        // Frees a channel whose last frame fell exactly on the buffer's end, so it is free before
        // the next render.
        if (ch.source != 0 && ch.played >= s.frames)
            ch.source = 0;
    }
    // Counts the frames asked for after clamping, including silent ones.
    position += frames;
    return out;
}

}  // extern "C"
