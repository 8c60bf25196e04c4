// The test side of the time seam. The test binary links the demo library with
// -Wl,--wrap for the calls below, so every call the demo makes to them lands
// here: the clock is scripted, delays advance it instead of sleeping, flips
// and sound starts are recorded, and events and keys are fed by the test.
// Opening the audio device and showing or hiding the cursor are recorded and
// then done for real. Setting the video mode is recorded and done for real,
// and the new screen comes back full of a non-black pattern (see
// dirty_screen_word): SDL does not promise black, and the demo must not
// count on it. Surfaces, blits, fills, colour keys and clipping stay real
// SDL.
#pragma once

#include <functional>
#include <ostream>
#include <vector>

#include <SDL.h>
#include <SDL_mixer.h>

namespace fake {

// One sound start the demo asked for, with the clock at that moment.
struct SoundStart {
    Mix_Chunk *chunk;
    Uint32 at;
};

// The scripted clock. A reading returns the next scripted value while any
// are left, then `now`; every reading then adds `step_per_read` to `now`.
// SDL_Delay(ms) adds ms to `now`; a flip adds `flip_cost`.
void set_clock(Uint32 now);
void script_readings(std::vector<Uint32> readings);
Uint32 now();
extern Uint32 step_per_read;
extern Uint32 flip_cost;
extern long reads;                      // tick readings so far

extern long flips;                      // SDL_Flip calls so far
extern std::vector<Uint32> delays;      // every SDL_Delay argument, in order
extern std::vector<SoundStart> sounds;  // every Mix_PlayChannelTimed, in order
extern int music_volume;                // last Mix_VolumeMusic(v) with v >= 0
extern Mix_Music *faded_in;             // the music passed to Mix_FadeInMusic
extern int fade_loops, fade_ms;         // its loop count and fade time
extern long fade_calls;                 // Mix_FadeInMusic calls so far

// The arguments of one Mix_OpenAudio call.
struct AudioOpen {
    int frequency;
    Uint16 format;
    int channels;
    int chunksize;
    bool operator==(const AudioOpen &o) const
    {
        return frequency == o.frequency && format == o.format && channels == o.channels &&
               chunksize == o.chunksize;
    }
};
inline void PrintTo(const AudioOpen &a, std::ostream *os)
{
    *os << a.frequency << " Hz, format 0x" << std::hex << a.format << std::dec << ", "
        << a.channels << " channels, " << a.chunksize << "-frame buffer";
}
extern std::vector<AudioOpen> audio_opens;  // every Mix_OpenAudio, in order
extern std::vector<int> cursor_calls;       // every SDL_ShowCursor argument
extern std::vector<Uint32> video_mode_flags;  // every SDL_SetVideoMode's flags

// Events the demo's polls take, one per poll; an empty queue leaves the
// event record untouched, as SDL does.
void queue_event(Uint8 type);
// Escape held down (or not) from now on.
extern bool escape_down;

// The word that fills every screen SDL_SetVideoMode hands over.
constexpr Uint32 dirty_screen_word = 0x00a5c3e1;

// Called at the start of every SDL_Delay with its argument, before the clock
// moves: lets a test act between passes (the main loop delays once a pass).
extern std::function<void(Uint32)> on_delay;

// Back to a clean slate: clock 0, nothing recorded, nothing queued.
void reset();


}  // namespace fake
