// One capture: the virtual clock the demo runs on, the frames it shows at the
// output rate, and the sounds it starts, as the demo's own calls report them.
//
// The demo runs unchanged; its waits, flips and mixer calls are redirected
// here at link time (seam.cpp). It runs on the players' virtual clock
// (playback/clock.h), with the costs in the settings, so every run with the
// same settings draws the same passes at the same ticks and shows the same
// frames.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <SDL.h>
#include <SDL_mixer.h>

#include "playback/clock.h"
#include "playback/facts.h"
#include "playback/mixing.h"

namespace capture {

struct Settings {
    int fps = 60;
    // What a pass and a flip cost on the virtual clock.
    playback::ClockCosts clock;
    // Length of the capture: the demo's, counted from tick 0.
    std::uint64_t length_us = playback::length_us;
};

// A picture as the demo flipped it: the display's 32-bit words, rows top to
// bottom, with where each colour sits in a word.
struct Picture {
    int w = 0, h = 0;
    std::uint32_t rmask = 0xff0000, gmask = 0x00ff00, bmask = 0x0000ff;
    int rshift = 16, gshift = 8, bshift = 0;
    std::vector<std::uint32_t> words;

    std::uint8_t r(std::uint32_t word) const { return (std::uint8_t)((word & rmask) >> rshift); }
    std::uint8_t g(std::uint32_t word) const { return (std::uint8_t)((word & gmask) >> gshift); }
    std::uint8_t b(std::uint32_t word) const { return (std::uint8_t)((word & bmask) >> bshift); }
};
// Pictures are shared, never changed once made: a frame, the encoders and
// the PNG writers may all hold the same one.
using PictureRef = std::shared_ptr<const Picture>;

// A sample the demo started, at the moment it started it.
struct SampleStart {
    std::string name;        // the demo's name for it (vorsenna, valahdys, ...)
    std::uint64_t at_us;     // virtual time of the start
    int channel;             // mixer channel it plays on
    std::vector<std::int16_t> pcm;  // its data in the device's format
    int volume;              // the chunk's own volume, 0..128
};

// The music the demo faded in.
struct MusicStart {
    bool started = false;
    std::string file;        // as the demo loaded it, relative to the media folder
    std::uint64_t at_us = 0;
    int loops = 0;           // -1: without end
    int fade_ms = 0;
    int volume = 128;        // the music volume in force when it started
};

// The audio device as the demo opened it.
struct AudioDevice {
    bool open = false;
    int frequency = 0;
    Uint16 format = 0;
    int channels = 0;
    int chunksize = 0;       // sample frames per mixing buffer
};

// FNV-1a, 64 bits, over the R, G and B bytes of every pixel, rows top to
// bottom, each left to right: the picture's colour, whatever its format
// keeps in the fourth byte.
std::uint64_t frame_hash(const Picture &picture);

// When each scene slot started, by its clock base.
struct SceneStart {
    int slot;
    std::uint64_t at_us;     // virtual time of the hand-over pass
    Uint32 clock_base;       // temp3 as the scene found it
};

class Session {
public:
    // Called with each output frame, in order, index from 0, and the picture
    // it shows.
    using FrameSink = std::function<void(int index, const PictureRef &picture)>;
    // Called with each flip: its number from 1, its virtual time, the picture.
    using FlipSink = std::function<void(long number, std::uint64_t at_us, const PictureRef &picture)>;

    Session(Settings settings, FrameSink sink);

    const Settings &settings() const { return settings_; }
    int frame_count() const { return frame_count_; }
    std::uint64_t frame_time_us(int index) const;
    // The frame shown at virtual time t: the last one whose time is at or before t.
    int frame_at(std::uint64_t t_us) const;

    // A frame at a time into a scene, resolved when the scene starts, before
    // that frame is handed to the sink; the callback gets the frame index (or
    // -1 if the scene never started).
    void want_scene_frame(int slot, std::uint64_t offset_us, std::function<void(int)> resolved);
    void on_flip(FlipSink sink) { flip_sink_ = std::move(sink); }

    // --- what the demo's calls report (seam.cpp) ---
    Uint32 ticks() const { return clock_.ticks(); }
    void wait(Uint32 ms);
    void flip(SDL_Surface *surface);
    int play(Mix_Chunk *chunk);
    int fade_in_music(Mix_Music *music, int loops, int ms);
    int music_volume(int volume);
    void loaded_music(Mix_Music *music, const char *file);
    void opened_audio(int result, int frequency, Uint16 format, int channels, int chunksize);

    // After the demo has returned: shows the last picture to the end.
    void finish();

    // --- what was recorded ---
    std::uint64_t now_us() const { return clock_.now_us(); }
    long flips() const { return flips_; }
    // Passes of the main loop: its waits, one a pass, once start-up is over
    // (the wait before loading is not one).
    long passes() const { return passes_; }
    const AudioDevice &audio() const { return audio_; }
    const MusicStart &music() const { return music_; }
    const std::vector<SampleStart> &samples() const { return samples_; }
    const std::vector<SceneStart> &scenes() const { return scenes_; }

private:
    void note_scene();
    void emit_before(std::uint64_t t_us);

    Settings settings_;
    FrameSink sink_;
    FlipSink flip_sink_;
    int frame_count_;
    playback::VirtualClock clock_;
    long flips_ = 0;
    long passes_ = 0;

    // The screen as last flipped.
    PictureRef shown_;

    int next_frame_ = 0;
    struct SceneRequest {
        int slot;
        std::uint64_t offset_us;
        std::function<void(int)> resolved;
        bool done;
        int index;
    };
    std::vector<SceneRequest> scene_requests_;

    bool started_ = false;   // start-up over: the main loop runs
    int last_slot_ = -1;

    AudioDevice audio_;
    MusicStart music_;
    std::map<Mix_Music *, std::string> music_files_;
    std::vector<SampleStart> samples_;
    mixing::ChannelBook channels_;  // in microseconds of virtual time
    std::vector<SceneStart> scenes_;
};

// The session the redirected calls report to.
extern Session *current;

// Plays the demo once, from the state it has at program start, headless and
// in the working directory, reporting to the session. Returns the demo's
// exit status.
int play_demo(Session &session);

}  // namespace capture
