// SDL_mixer's mixing rules, written once. The capture tool mixes the demo's
// soundtrack with them, the page's audio thread plays the demo with them
// (web/audio, compiled to its own WebAssembly module), and the capture and
// the web SDL pick a sample's channel with them. test_against_sdl_mixer.cpp
// holds them against SDL_mixer 1.2 itself, sample for sample.
//
// The rules, as SDL_mixer 1.2 applies them on SDL's signed 16-bit mixing:
// - Each mixing buffer starts as silence. The music is added first, then
//   channel 0, 1, ... 7 in order. Each value is scaled as value * volume / 128
//   (truncated toward zero) and added onto the sum with clipping to
//   -32768..32767, one source at a time.
// - A sample plays at its chunk's volume (every channel stays at 128), from
//   its first frame to its last, once.
// - A sample asked for on channel -1 goes to the first channel that is not
//   playing; with all of them playing it is refused.
// - The music plays at the music volume. A fade-in takes one step per mixing
//   buffer: fade ms / (the buffer's length in whole ms) steps, and in its
//   n-th buffer the music plays at volume * n / steps. A fade shorter than
//   one buffer leaves the music silent until the volume is set again.
// - Loops: -1 without end; 0 or 1 plays it once; n above 1 plays it n + 1
//   times (SDL_mixer 1.2 counts the first play apart). A loop that falls
//   inside a buffer during a fade-in takes one more fade step for the rest of
//   that buffer; one that falls on the end of a buffer plays the next buffer
//   at the full music volume.
//
// SDL_mixer takes requests between its mixing buffers; this mixer takes them
// at any frame, and counts the music's buffers from the music's start. A
// request made on a buffer boundary gives SDL_mixer's result exactly.
#pragma once

#include <cstdint>

namespace mixing {

const int MAX_VOLUME = 128;  // MIX_MAX_VOLUME
const int CHANNELS = 8;      // MIX_CHANNELS, the channels SDL_mixer opens

// The audio device's format: interleaved signed 16-bit values.
struct Format {
    int frequency = 44100;
    int channels = 2;       // 1 or 2
    int chunksize = 1024;   // frames per mixing buffer
};

// Sound in the device's format, `frames` frames long. The mixer only points
// at the values: they must outlive its play.
struct Sound {
    const std::int16_t *pcm = nullptr;
    std::int64_t frames = 0;
    int volume = MAX_VOLUME;  // a chunk's own volume; the music's is the mixer's
};

// When each channel's sample ends, in any one unit of time (the mixer counts
// frames, the web SDL and the capture microseconds of the demo's clock).
struct ChannelBook {
    std::uint64_t busy_until[CHANNELS] = {};

    // The first channel whose sample has ended by `now`; -1 when all play.
    int first_free(std::uint64_t now) const;
    void start(int channel, std::uint64_t now, std::uint64_t length);
};

class Mixer {
public:
    explicit Mixer(const Format &format = Format());

    const Format &format() const { return format_; }

    // Mix_VolumeMusic: 0..128 (more is 128); a negative volume only asks.
    // Returns the volume before.
    int music_volume(int volume);
    // Mix_FadeInMusic; fade_ms 0 is Mix_PlayMusic. Music without frames is
    // not started.
    void fade_in_music(const Sound &music, int loops, int fade_ms);
    // Mix_PlayChannel(channel, chunk, 0): the sample from the next frame
    // mixed, on `channel` (-1: the first free one), replacing what plays
    // there. Returns the channel, or -1 when none is free or it is out of
    // range.
    int play(const Sound &chunk, int channel);
    // Everything stops.
    void halt();

    // Mixes the next `frames` frames into `out` (written, not added to).
    void mix(std::int16_t *out, int frames);

private:
    struct Music {
        Sound sound;                // pcm null: no music
        std::int64_t at = 0;        // its next frame
        int loops = 0;              // plays still to come; negative: without end
        bool fading = false;
        int fade_step = 0, fade_steps = 0;
        int volume = 0;             // what it plays at now
        int into_buffer = 0;        // frames of its current mixing buffer done
    };

    void mix_music(std::int16_t *out, int frames);
    void step_fade();
    bool loop_or_stop();

    Format format_;
    int ms_per_step_;
    int music_volume_ = MAX_VOLUME;
    Music music_;
    Sound chunks_[CHANNELS];
    std::uint64_t started_[CHANNELS] = {};  // the frame each channel's sample began on
    ChannelBook channels_;                  // in frames
    std::uint64_t position_ = 0;            // frames mixed so far
};

}  // namespace mixing
