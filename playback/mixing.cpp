#include "mixing.h"

#include <cstring>

namespace mixing {

namespace {

inline void add_scaled(std::int16_t *to, const std::int16_t *from, int channels, int volume)
{
    for (int c = 0; c < channels; c++) {
        int sum = to[c] + from[c] * volume / MAX_VOLUME;
        to[c] = (std::int16_t)(sum > 32767 ? 32767 : sum < -32768 ? -32768 : sum);
    }
}

inline int clamp_volume(int volume)
{
    return volume > MAX_VOLUME ? MAX_VOLUME : volume;
}

}  // namespace

int ChannelBook::first_free(std::uint64_t now) const
{
    for (int i = 0; i < CHANNELS; i++) {
        if (busy_until[i] <= now)
            return i;
    }
    return -1;
}

void ChannelBook::start(int channel, std::uint64_t now, std::uint64_t length)
{
    if (channel >= 0 && channel < CHANNELS)
        busy_until[channel] = now + length;
}

Mixer::Mixer(const Format &format) : format_(format)
{
    if (format_.frequency <= 0)
        format_.frequency = 44100;
    if (format_.channels != 1)
        format_.channels = 2;
    if (format_.chunksize <= 0)
        format_.chunksize = 1024;
    // SDL_mixer's own figure: a buffer's length in whole milliseconds. It
    // divides by it, so a buffer under 1 ms counts as 1.
    ms_per_step_ = (int)((double)format_.chunksize * 1000.0 / format_.frequency);
    if (ms_per_step_ < 1)
        ms_per_step_ = 1;
}

int Mixer::music_volume(int volume)
{
    int before = music_volume_;
    if (volume >= 0) {
        music_volume_ = clamp_volume(volume);
        // Heard at once, until a fade step sets it again.
        if (music_.sound.pcm != nullptr)
            music_.volume = music_volume_;
    }
    return before;
}

void Mixer::fade_in_music(const Sound &music, int loops, int fade_ms)
{
    music_ = Music();
    if (music.pcm == nullptr || music.frames <= 0)
        return;
    music_.sound = music;
    music_.loops = loops == 1 ? 0 : loops;
    music_.fading = fade_ms != 0;
    music_.fade_steps = fade_ms / ms_per_step_;
    music_.volume = music_.fading ? 0 : music_volume_;
}

int Mixer::play(const Sound &chunk, int channel)
{
    if (channel == -1)
        channel = channels_.first_free(position_);
    if (channel < 0 || channel >= CHANNELS)
        return -1;
    chunks_[channel] = chunk;
    chunks_[channel].volume = chunk.volume < 0 ? 0 : clamp_volume(chunk.volume);
    started_[channel] = position_;
    channels_.start(channel, position_, chunk.pcm != nullptr && chunk.frames > 0 ? (std::uint64_t)chunk.frames : 0);
    return channel;
}

void Mixer::halt()
{
    music_ = Music();
    channels_ = ChannelBook();
}

void Mixer::step_fade()
{
    if (!music_.fading)
        return;
    if (music_.fade_step++ < music_.fade_steps)
        music_.volume = music_volume_ * music_.fade_step / music_.fade_steps;
    else
        music_.fading = false;
}

bool Mixer::loop_or_stop()
{
    if (music_.loops == 0) {
        music_ = Music();
        return false;
    }
    if (music_.loops > 0)
        music_.loops--;
    // SDL_mixer restarts the music at the music volume, fading or not.
    music_.at = 0;
    music_.volume = music_volume_;
    return true;
}

void Mixer::mix_music(std::int16_t *out, int frames)
{
    const int channels = format_.channels;
    for (int f = 0; f < frames && music_.sound.pcm != nullptr; f++) {
        if (music_.into_buffer == 0) {
            step_fade();
            // A play that ended with the last buffer loops here, after the
            // step, at the full music volume.
            if (music_.at == music_.sound.frames && !loop_or_stop())
                break;
        }
        add_scaled(out + f * channels, music_.sound.pcm + music_.at * channels, channels, music_.volume);
        music_.at++;
        music_.into_buffer = (music_.into_buffer + 1) % format_.chunksize;
        // A play that ends inside a buffer loops at once, and SDL_mixer mixes
        // the rest of the buffer as a buffer of its own: one more fade step.
        if (music_.at == music_.sound.frames && music_.into_buffer != 0) {
            if (!loop_or_stop())
                break;
            step_fade();
        }
    }
}

void Mixer::mix(std::int16_t *out, int frames)
{
    if (frames <= 0)
        return;
    const int channels = format_.channels;
    std::memset(out, 0, (size_t)frames * (size_t)channels * sizeof(std::int16_t));
    mix_music(out, frames);
    for (int i = 0; i < CHANNELS; i++) {
        const Sound &chunk = chunks_[i];
        // The channel's volume (always 128 here) times the chunk's.
        const int volume = MAX_VOLUME * chunk.volume / MAX_VOLUME;
        for (int f = 0; f < frames; f++) {
            std::uint64_t at = position_ + (std::uint64_t)f;
            if (at >= channels_.busy_until[i])
                break;
            add_scaled(out + f * channels, chunk.pcm + (at - started_[i]) * (std::uint64_t)channels, channels, volume);
        }
    }
    position_ += (std::uint64_t)frames;
}

}  // namespace mixing
