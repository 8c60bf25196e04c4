/*
 * Offers the mixer_core functions, with the same signatures, over a mixing::Mixer. Buffers are
 * registered in a table and addressed by id from 1; mixer_reset frees every registered buffer and
 * replaces the mixer with a fresh one for the new format, so it must come before any sound is
 * added.
 */
#include "mixer_module.h"

#include <stdlib.h>

#include "playback/mixing.h"

namespace {

const int MAX_FRAMES = 4096;
const int SOUNDS = 32;

mixing::Mixer mixer;
// Ids from 1; the values are the mixer's to free.
mixing::Sound sounds[SOUNDS + 1];
int sound_count = 0;
int16_t out[MAX_FRAMES * 2];

int add_sound(int16_t *pcm, int frames, int volume)
{
    if (pcm == NULL || frames < 0 || sound_count == SOUNDS)
        return 0;
    sound_count++;
    // The volume is stored as given; no clamping is done here.
    sounds[sound_count] = mixing::Sound{pcm, frames, volume};
    return sound_count;
}

const mixing::Sound *sound(int id)
{
    // Ids of 0, below 0 or past the last registered sound give null, which the callers turn into
    // no action or -1.
    return id > 0 && id <= sound_count ? &sounds[id] : NULL;
}

}  // namespace

extern "C" {

void mixer_reset(int frequency, int channels, int chunksize)
{
    for (int i = 1; i <= sound_count; i++)
        free((void *)sounds[i].pcm);
    sound_count = 0;
    // The new Mixer replaces the music and every channel along with the format.
    mixer = mixing::Mixer(mixing::Format{frequency, channels, chunksize});
}

int16_t *mixer_alloc(int values)
{
    if (values < 0)
        return NULL;
    return (int16_t *)malloc((size_t)(values > 0 ? values : 1) * sizeof(int16_t));
}

int mixer_add_music(int16_t *pcm, int frames)
{
    return add_sound(pcm, frames, mixing::MAX_VOLUME);
}

int mixer_add_chunk(int16_t *pcm, int frames, int volume)
{
    return add_sound(pcm, frames, volume);
}

void mixer_music_start(int id, int loops, int fade_ms, int volume)
{
    const mixing::Sound *music = sound(id);
    if (music == NULL)
        return;
    mixer.music_volume(volume);
    mixer.fade_in_music(*music, loops, fade_ms);
}

void mixer_music_volume(int volume)
{
    mixer.music_volume(volume);
}

int mixer_play(int id, int channel)
{
    const mixing::Sound *chunk = sound(id);
    return chunk != NULL ? mixer.play(*chunk, channel) : -1;
}

void mixer_halt(void)
{
    mixer.halt();
}

int mixer_max_frames(void)
{
    return MAX_FRAMES;
}

const int16_t *mixer_render(int frames)
{
    // Clamped to 0..4096 frames, so the stereo out buffer cannot be overrun.
    if (frames < 0)
        frames = 0;
    if (frames > MAX_FRAMES)
        frames = MAX_FRAMES;
    mixer.mix(out, frames);
    return out;
}

}  // extern "C"
