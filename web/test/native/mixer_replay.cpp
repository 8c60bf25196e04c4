// mixer_replay: the page's mixer (web/audio/mixer_core.cpp), run natively
// over the music and sample starts of a capture tool timeline, in the audio
// thread's quanta of 128 frames, written out as raw 16-bit PCM to compare
// with the capture's own soundtrack.
//
//   mixer_replay TIMELINE MEDIA_DIR MUSIC.s16 OUT.s16 LENGTH_MS
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <SDL.h>
#include <SDL_mixer.h>

#include "../../audio/mixer_core.h"

namespace {

// One start read from the timeline, with its time already turned into a frame at the timeline's
// rate. Music events use loops, fade and volume; sample events use only channel.
struct Event {
    std::uint64_t frame;
    bool music;
    std::string name;
    int channel = -1, loops = 0, fade = 0, volume = 0;
};

// Rounds ms to whole microseconds, then to the nearest frame. For example, 1000 ms at 44100 Hz
// gives (1000000 * 44100 + 500000) / 1000000 = 44100, and 0.5 ms gives (500 * 44100 + 500000) /
// 1000000 = 22.
std::uint64_t frame_of(double ms, int frequency)
{
    std::uint64_t us = (std::uint64_t)(ms * 1000.0 + 0.5);
    return (us * (std::uint64_t)frequency + 500000) / 1000000;
}

[[noreturn]] void fail(const std::string &what)
{
    std::fprintf(stderr, "mixer_replay: %s\n", what.c_str());
    std::exit(1);
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 6)
        fail("usage: mixer_replay TIMELINE MEDIA_DIR MUSIC.s16 OUT.s16 LENGTH_MS");
    // These defaults hold until an audio line sets them, so events read before such a line get
    // their frame at 44100 Hz.
    int frequency = 44100, channels = 2, chunksize = 1024;
    std::vector<Event> events;
    std::ifstream timeline(argv[1]);
    std::string line;
    while (std::getline(timeline, line)) {
        std::istringstream in(line);
        std::string key, word;
        in >> key;
        // Lines starting with any other word are skipped; word swallows the label that stands
        // before each value.
        if (key == "audio") {
            in >> frequency >> channels >> chunksize;
        } else if (key == "music") {
            Event e;
            double ms;
            in >> ms >> e.name >> word >> e.loops >> word >> e.fade >> word >> e.volume;
            e.music = true;
            e.frame = frame_of(ms, frequency);
            events.push_back(e);
        } else if (key == "sample") {
            Event e;
            double ms;
            in >> ms >> e.name >> word >> e.channel;
            e.music = false;
            e.frame = frame_of(ms, frequency);
            events.push_back(e);
        }
    }

    // The samples as SDL_mixer holds them in the demo's sound format.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    SDL_Init(0);
    if (Mix_OpenAudio(frequency, AUDIO_S16LSB, channels, chunksize) != 0)
        fail("cannot open the audio device");
    // The page's mixer gets the same rate, channels and chunk size as the device that SDL_mixer
    // converted the samples for.
    mixer_reset(frequency, channels, chunksize);
    std::vector<int> ids;
    for (const Event &e : events) {
        std::vector<std::int16_t> pcm;
        // Each music event reads the raw PCM file again, whatever its name says, so every music
        // start plays the same soundtrack.
        if (e.music) {
            std::ifstream in(argv[3], std::ios::binary);
            std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            pcm.assign((const std::int16_t *)bytes.data(), (const std::int16_t *)bytes.data() + bytes.size() / 2);
        } else {
            std::string path = std::string(argv[2]) + "/" + e.name + ".wav";
            Mix_Chunk *chunk = Mix_LoadWAV(path.c_str());
            if (chunk == NULL)
                fail("cannot load " + path);
            pcm.assign((const std::int16_t *)chunk->abuf, (const std::int16_t *)chunk->abuf + chunk->alen / 2);
        }
        // The PCM is copied into room that the page's mixer gives out, and the returned id is
        // pushed in event order, so ids[i] belongs to events[i].
        std::int16_t *room = mixer_alloc((int)pcm.size());
        std::copy(pcm.begin(), pcm.end(), room);
        // Samples are interleaved, so 88200 samples in stereo make 44100 frames.
        int frames = (int)(pcm.size() / (size_t)channels);
        ids.push_back(e.music ? mixer_add_music(room, frames) : mixer_add_chunk(room, frames, 128));
    }
    // Every sample is copied into the page's mixer by now, so the device closes before rendering
    // starts.
    Mix_CloseAudio();
    SDL_Quit();

    // Quanta of 128 frames; a start falls on its own frame, as the capture
    // puts it, so a quantum is cut short where one begins.
    const std::uint64_t total = frame_of(std::atof(argv[5]), frequency);
    std::vector<std::int16_t> out;
    out.reserve(total * (std::uint64_t)channels);
    std::uint64_t at = 0;
    size_t next = 0;
    while (at < total) {
        // Every event whose frame has been reached starts before this quantum is rendered. When
        // the loop ends, the next event's frame lies beyond at, so the subtraction below cannot
        // wrap.
        while (next < events.size() && events[next].frame <= at) {
            const Event &e = events[next];
            if (e.music)
                mixer_music_start(ids[next], e.loops, e.fade, e.volume);
            else
                mixer_play(ids[next], e.channel);
            next++;
        }
        std::uint64_t n = 128;
        // With a start at frame 300, quanta of 128 frames run at 0 and at 128, then one of 44 at
        // 256, so the start lands exactly on frame 300.
        if (next < events.size() && events[next].frame - at < n)
            n = events[next].frame - at;
        // The last quantum is cut so that the output ends exactly at total.
        if (at + n > total)
            n = total - at;
        const std::int16_t *mixed = mixer_render((int)n);
        // mixer_render gives n frames of interleaved samples, which is n * channels values.
        out.insert(out.end(), mixed, mixed + n * (std::uint64_t)channels);
        at += n;
    }
    std::ofstream result(argv[4], std::ios::binary);
    result.write((const char *)out.data(), (std::streamsize)(out.size() * 2));
    // Samples are written in the machine's byte order; the exit status is 1 if the write failed.
    return result ? 0 : 1;
}
