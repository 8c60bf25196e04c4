// Our mixing rules held against SDL_mixer 1.2 itself.
//
// Each case plays known sounds through the real SDL_mixer on SDL's disk
// audio driver, with no delay, so it runs faster than real time and records
// what it plays to a file. SDL_mixer's post-mix hook counts the mixing
// buffers, keeps each of the case's as SDL_mixer hands it to the device, and
// makes the case's requests, so each one falls between two known buffers;
// the disk driver's file must hold those buffers in a row.
//
// The same requests go to our mixer at the same frames, mixed in whole
// buffers, in uneven pieces, and through the page's module in its 128-frame
// quanta. Each must give SDL_mixer's buffers value for value (no tolerance:
// both add the same 16-bit values with the same integer arithmetic), and
// each sample must go to the channel SDL_mixer gave it.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include "mixer_module.h"
#include "playback/mixing.h"

namespace {

const int FREQUENCY = 44100;
const int CHANNELS = 2;
const int BUFFER = 1024;  // frames per mixing buffer, as the demo opens the device

// Sound made up for a case: deterministic, and loud where clipping is wanted.
struct Wave {
    enum Shape { NOISE, TONE, LEVEL } shape;
    int frames;
    int left, right;  // NOISE, TONE: the peak of each side; LEVEL: the values
    int volume = MIX_MAX_VOLUME;  // a chunk's own volume
};

Wave noise(int frames, int peak, int volume = MIX_MAX_VOLUME)
{
    return Wave{Wave::NOISE, frames, peak, peak, volume};
}
Wave tone(int frames, int peak, int volume = MIX_MAX_VOLUME)
{
    return Wave{Wave::TONE, frames, peak, peak, volume};
}
Wave level(int frames, int left, int right, int volume = MIX_MAX_VOLUME)
{
    return Wave{Wave::LEVEL, frames, left, right, volume};
}

std::vector<std::int16_t> pcm_of(const Wave &w, unsigned seed)
{
    std::vector<std::int16_t> pcm((size_t)w.frames * CHANNELS);
    std::uint32_t state = 2463534242u + seed * 7919u;
    for (int f = 0; f < w.frames; f++) {
        for (int c = 0; c < CHANNELS; c++) {
            const int peak = c == 0 ? w.left : w.right;
            long v;
            if (w.shape == Wave::LEVEL) {
                v = peak;
            } else if (w.shape == Wave::TONE) {
                v = std::lround(peak * std::sin(f * (0.013 + 0.004 * c)));
            } else {
                state ^= state << 13;
                state ^= state >> 17;
                state ^= state << 5;
                v = (long)(state % (2u * (unsigned)peak + 1u)) - peak;
            }
            pcm[(size_t)f * CHANNELS + (size_t)c] = (std::int16_t)v;
        }
    }
    return pcm;
}

// One request, made just before mixing buffer `buffer` (counted from 0).
struct Request {
    enum Kind { MUSIC, MUSIC_VOLUME, PLAY } kind;
    int buffer;
    int which;        // MUSIC, PLAY: the music or the chunk
    int value;        // MUSIC: loops; MUSIC_VOLUME: the volume; PLAY: the channel asked for
    int fade_ms = 0;  // MUSIC
};

Request music(int buffer, int which, int loops, int fade_ms)
{
    return Request{Request::MUSIC, buffer, which, loops, fade_ms};
}
Request music_volume(int buffer, int volume)
{
    return Request{Request::MUSIC_VOLUME, buffer, 0, volume};
}
Request play(int buffer, int chunk, int channel = -1)
{
    return Request{Request::PLAY, buffer, chunk, channel};
}

struct Case {
    const char *name;
    std::vector<Wave> musics;
    std::vector<Wave> chunks;
    std::vector<Request> requests;  // in the order they are made
    int buffers;                    // how many mixing buffers to compare
};

// What a mixer gave: the mix, and the channel of each PLAY in order.
struct Result {
    std::vector<std::int16_t> pcm;
    std::vector<int> channels;
};

struct Sounds {
    std::vector<std::vector<std::int16_t>> musics, chunks;
    explicit Sounds(const Case &c)
    {
        unsigned seed = 1;
        for (const Wave &w : c.musics)
            musics.push_back(pcm_of(w, seed++));
        for (const Wave &w : c.chunks)
            chunks.push_back(pcm_of(w, seed++));
    }
};

std::vector<std::uint8_t> wav_file(const std::vector<std::int16_t> &pcm)
{
    std::vector<std::uint8_t> out;
    auto put = [&out](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; i++)
            out.push_back((std::uint8_t)(v >> (8 * i)));
    };
    const std::uint32_t bytes = (std::uint32_t)(pcm.size() * 2);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    put(36 + bytes, 4);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put(16, 4);
    put(1, 2);
    put(CHANNELS, 2);
    put(FREQUENCY, 4);
    put(FREQUENCY * CHANNELS * 2, 4);
    put(CHANNELS * 2, 2);
    put(16, 2);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    put(bytes, 4);
    for (std::int16_t v : pcm)
        put((std::uint16_t)v, 2);
    return out;
}

// ---- the real SDL_mixer ----

// What the post-mix hook works with; it runs on SDL's audio thread, with the
// audio lock held, as do the requests it makes.
struct Session {
    const Case *c = nullptr;
    std::vector<Mix_Music *> musics;
    std::vector<Mix_Chunk *> chunks;
    std::vector<int> channels;
    std::vector<std::uint8_t> mixed;  // the case's buffers, as SDL_mixer made them
    int hooked = 0;        // buffers mixed since the device opened
    int first = -1;        // the first buffer of the case; -1 until it is ready
    int buffer_bytes = 0;  // as the hook saw them
    SDL_sem *done = nullptr;
};
Session session;

void make_requests(int buffer)
{
    for (const Request &r : session.c->requests) {
        if (r.buffer != buffer)
            continue;
        if (r.kind == Request::MUSIC) {
            Mix_FadeInMusic(session.musics[(size_t)r.which], r.value, r.fade_ms);
        } else if (r.kind == Request::MUSIC_VOLUME) {
            Mix_VolumeMusic(r.value);
        } else {
            session.channels.push_back(Mix_PlayChannelTimed(r.value, session.chunks[(size_t)r.which], 0, -1));
        }
    }
}

void after_each_buffer(void *, Uint8 *stream, int len)
{
    const int buffer = session.hooked++;
    if (session.first < 0)
        return;
    if (session.buffer_bytes == 0)
        session.buffer_bytes = len;
    const int next = buffer - session.first + 1;
    if (next <= session.c->buffers)
        session.mixed.insert(session.mixed.end(), stream, stream + len);
    if (next < session.c->buffers)
        make_requests(next);
    else if (next == session.c->buffers)
        SDL_SemPost(session.done);
}

// Whether `part` lies in `whole` at a multiple of `step` bytes.
bool holds(const std::vector<std::uint8_t> &whole, const std::vector<std::uint8_t> &part, size_t step)
{
    for (size_t at = 0; step > 0 && at + part.size() <= whole.size(); at += step) {
        if (std::equal(part.begin(), part.end(), whole.begin() + (long)at))
            return true;
    }
    return false;
}

std::vector<std::uint8_t> read_file(const std::string &path)
{
    std::vector<std::uint8_t> data;
    FILE *file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return data;
    std::uint8_t block[65536];
    size_t n;
    while ((n = std::fread(block, 1, sizeof block, file)) > 0)
        data.insert(data.end(), block, block + n);
    std::fclose(file);
    return data;
}

void through_sdl_mixer(const Case &c, const Sounds &sounds, Result &result)
{
    char path[] = "/tmp/mixing-disk-audio-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path, 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);

    ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0) << SDL_GetError();
    session = Session();
    session.c = &c;
    session.done = SDL_CreateSemaphore(0);
    // The hook counts every buffer from the device's first; the case starts
    // with the first one mixed after its sounds are loaded.
    Mix_SetPostMix(after_each_buffer, nullptr);
    ASSERT_EQ(Mix_OpenAudio(FREQUENCY, AUDIO_S16LSB, CHANNELS, BUFFER), 0) << Mix_GetError();
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&frequency, &format, &channels);
    char driver[32] = "";
    SDL_AudioDriverName(driver, sizeof driver);
    ASSERT_STREQ(driver, "disk");
    ASSERT_TRUE(frequency == FREQUENCY && format == AUDIO_S16LSB && channels == CHANNELS)
        << "the device opened at " << frequency << " Hz, format " << format << ", " << channels << " channels";
    ASSERT_EQ(Mix_AllocateChannels(-1), mixing::CHANNELS);

    // The music as a WAV file in the device's format, which SDL_mixer streams
    // as it is; the chunks as raw data.
    std::vector<std::vector<std::uint8_t>> music_files;
    std::vector<SDL_RWops *> music_sources;
    SDL_LockAudio();
    for (const std::vector<std::int16_t> &pcm : sounds.musics) {
        music_files.push_back(wav_file(pcm));
        SDL_RWops *source = SDL_RWFromConstMem(music_files.back().data(), (int)music_files.back().size());
        music_sources.push_back(source);
        session.musics.push_back(Mix_LoadMUS_RW(source));
    }
    for (size_t i = 0; i < sounds.chunks.size(); i++) {
        const std::vector<std::int16_t> &pcm = sounds.chunks[i];
        Mix_Chunk *chunk = Mix_QuickLoad_RAW((Uint8 *)pcm.data(), (Uint32)(pcm.size() * 2));
        if (chunk != nullptr)
            Mix_VolumeChunk(chunk, c.chunks[i].volume);
        session.chunks.push_back(chunk);
    }
    bool loaded = true;
    for (Mix_Music *m : session.musics)
        loaded = loaded && m != nullptr;
    for (Mix_Chunk *k : session.chunks)
        loaded = loaded && k != nullptr;
    if (loaded) {
        // The next buffer mixed is the case's first.
        session.first = session.hooked;
        make_requests(0);
    }
    SDL_UnlockAudio();

    const bool finished = loaded && SDL_SemWaitTimeout(session.done, 60000) == 0;
    Mix_CloseAudio();
    Mix_SetPostMix(nullptr, nullptr);
    for (Mix_Music *m : session.musics)
        Mix_FreeMusic(m);
    for (SDL_RWops *source : music_sources)
        SDL_RWclose(source);
    for (Mix_Chunk *k : session.chunks)
        Mix_FreeChunk(k);
    SDL_DestroySemaphore(session.done);
    SDL_Quit();
    const std::vector<std::uint8_t> recorded = read_file(path);
    std::remove(path);

    ASSERT_TRUE(loaded) << "SDL_mixer did not take the case's sounds: " << Mix_GetError();
    ASSERT_TRUE(finished) << "SDL_mixer did not mix " << c.buffers << " buffers within a minute";
    ASSERT_EQ(session.buffer_bytes, BUFFER * CHANNELS * 2) << "SDL_mixer mixes buffers of another size";
    // The driver writes silence of its own while the device opens, before
    // SDL_mixer's first buffer, so the case's buffers lie further on.
    ASSERT_TRUE(holds(recorded, session.mixed, (size_t)session.buffer_bytes))
        << "the disk driver's recording does not hold the buffers SDL_mixer handed over";
    result.pcm.resize(session.mixed.size() / 2);
    std::memcpy(result.pcm.data(), session.mixed.data(), session.mixed.size());
    result.channels = session.channels;
}

// ---- ours ----

// Drives a mixer over the case: requests at their buffers' first frames,
// the mix in pieces of `piece` frames, cut where a request falls.
template <typename Mix, typename Ask>
Result run(const Case &c, int piece, Mix mix, Ask ask)
{
    Result result;
    const std::int64_t total = (std::int64_t)c.buffers * BUFFER;
    result.pcm.resize((size_t)total * CHANNELS);
    std::int64_t at = 0;
    for (int buffer = 0; buffer < c.buffers; buffer++) {
        for (const Request &r : c.requests) {
            if (r.buffer == buffer)
                ask(r, result);
        }
        const std::int64_t end = (std::int64_t)(buffer + 1) * BUFFER;
        while (at < end) {
            const int n = (int)std::min<std::int64_t>(piece - at % piece, end - at);
            mix(&result.pcm[(size_t)at * CHANNELS], n);
            at += n;
        }
    }
    return result;
}

Result through_our_mixer(const Case &c, const Sounds &sounds, int piece)
{
    mixing::Mixer mixer(mixing::Format{FREQUENCY, CHANNELS, BUFFER});
    auto sound = [](const std::vector<std::int16_t> &pcm, int volume) {
        return mixing::Sound{pcm.data(), (std::int64_t)(pcm.size() / CHANNELS), volume};
    };
    return run(c, piece, [&](std::int16_t *out, int n) { mixer.mix(out, n); },
               [&](const Request &r, Result &result) {
                   if (r.kind == Request::MUSIC)
                       mixer.fade_in_music(sound(sounds.musics[(size_t)r.which], MIX_MAX_VOLUME), r.value, r.fade_ms);
                   else if (r.kind == Request::MUSIC_VOLUME)
                       mixer.music_volume(r.value);
                   else
                       result.channels.push_back(mixer.play(
                           sound(sounds.chunks[(size_t)r.which], c.chunks[(size_t)r.which].volume), r.value));
               });
}

// The page's module, as its audio thread uses it: the sounds copied in, the
// music's volume with its start, 128 frames a quantum.
Result through_page_module(const Case &c, const Sounds &sounds)
{
    mixer_reset(FREQUENCY, CHANNELS, BUFFER);
    auto add = [](const std::vector<std::int16_t> &pcm, bool is_music, int volume) {
        std::int16_t *room = mixer_alloc((int)pcm.size());
        std::copy(pcm.begin(), pcm.end(), room);
        const int frames = (int)(pcm.size() / CHANNELS);
        return is_music ? mixer_add_music(room, frames) : mixer_add_chunk(room, frames, volume);
    };
    std::vector<int> music_ids, chunk_ids;
    for (const std::vector<std::int16_t> &pcm : sounds.musics)
        music_ids.push_back(add(pcm, true, MIX_MAX_VOLUME));
    for (size_t i = 0; i < sounds.chunks.size(); i++)
        chunk_ids.push_back(add(sounds.chunks[i], false, c.chunks[i].volume));
    int volume = MIX_MAX_VOLUME;
    Result result = run(
        c, 128,
        [](std::int16_t *out, int n) {
            const std::int16_t *mixed = mixer_render(n);
            std::copy(mixed, mixed + n * CHANNELS, out);
        },
        [&](const Request &r, Result &res) {
            if (r.kind == Request::MUSIC) {
                mixer_music_start(music_ids[(size_t)r.which], r.value, r.fade_ms, volume);
            } else if (r.kind == Request::MUSIC_VOLUME) {
                volume = r.value;
                mixer_music_volume(r.value);
            } else {
                res.channels.push_back(mixer_play(chunk_ids[(size_t)r.which], r.value));
            }
        });
    mixer_reset(FREQUENCY, CHANNELS, BUFFER);
    return result;
}

// Where two mixes first part, for the message.
std::string first_difference(const std::vector<std::int16_t> &want, const std::vector<std::int16_t> &got)
{
    if (want.size() != got.size())
        return "lengths " + std::to_string(want.size()) + " and " + std::to_string(got.size());
    for (size_t i = 0; i < want.size(); i++) {
        if (want[i] != got[i]) {
            const size_t frame = i / CHANNELS;
            return "first at frame " + std::to_string(frame) + " (buffer " + std::to_string(frame / BUFFER) +
                   ", frame " + std::to_string(frame % BUFFER) + "), " + (i % CHANNELS == 0 ? "left" : "right") +
                   ": SDL_mixer " + std::to_string(want[i]) + ", ours " + std::to_string(got[i]);
        }
    }
    return "";
}

// ---- the cases ----

// 2000 ms at 1024 frames a buffer: 2000 / 23 = 86 steps.
const std::vector<Case> cases = {
    {"the_demos_requests",
     // Music at volume 25 fading in over 2000 ms and looping; samples on the
     // first free channel, some of them over each other.
     {noise(70000, 24000)},
     {tone(79380, 20000), tone(57330, 26000), noise(48510, 16000)},
     {music_volume(1, 25), music(1, 0, -1, 2000), play(3, 0), play(50, 1), play(60, 2), play(100, 0)},
     130},
    {"fade_in_with_the_volume_changed",
     {noise(60000, 30000)},
     {},
     {music_volume(0, 100), music(1, 0, -1, 300), music_volume(5, 50), music_volume(20, 128)},
     24},
    {"fade_shorter_than_a_buffer",
     // Under 23 ms: no step at all, and the music stays silent until its
     // volume is set.
     {tone(30000, 30000)},
     {},
     {music(1, 0, -1, 10), music_volume(5, 90)},
     9},
    {"music_loops_without_end",
     {noise(3000, 32767)},
     {},
     {music_volume(0, 100), music(1, 0, -1, 0)},
     14},
    {"music_loop_counts",
     // 2 plays it three times, 1 and 0 once each.
     {tone(3000, 25000)},
     {},
     {music(1, 0, 2, 0), music(14, 0, 1, 0), music(20, 0, 0, 0)},
     25},
    {"loops_during_a_fade",
     // 1500 frames loop inside buffers; 2048 frames loop on a buffer's end.
     {noise(1500, 28000), noise(2 * BUFFER, 28000)},
     {},
     {music(1, 0, -1, 400), music(22, 1, -1, 300), music(40, 0, 3, 200)},
     50},
    {"samples_take_the_first_free_channel",
     // Nine at once: the ninth finds no channel. Then the ones that ended
     // leave their channels to the next, lowest first, and a sample asked
     // for on a channel replaces the one there.
     {},
     {noise(5000, 9000), noise(900, 9000), noise(BUFFER, 9000), noise(2 * BUFFER + 1, 9000)},
     {play(1, 0), play(1, 1), play(1, 2), play(1, 3), play(1, 0), play(1, 0), play(1, 0), play(1, 0), play(1, 0),
      play(2, 3), play(2, 1), play(3, 1), play(4, 2, 5), play(5, 3), play(6, 0, 7), play(6, 1, 0)},
     12},
    {"clipping_in_mixing_order",
     // The music near the top; channel 0 pushes it past, channel 1 pulls it
     // back: clipped after each source, the order shows in the sum.
     {level(20000, 30000, -30000)},
     {level(6000, 10000, -10000), level(6000, -20000, 20000), level(3000, 32767, -32768)},
     {music(1, 0, -1, 0), play(2, 0), play(2, 1), play(5, 2), play(6, 1)},
     10},
    {"volumes_scale_toward_zero",
     // Odd volumes over odd values, both signs: each product is cut toward
     // zero before it is added.
     {noise(40000, 32767)},
     {noise(9000, 32767, 77), noise(9000, 32767, 1), noise(9000, 32767, 0), noise(9000, 32767, 127),
      tone(9000, 32767, 33)},
     {music_volume(0, 63), music(1, 0, 0, 0), play(2, 0), play(2, 1), play(3, 2), play(3, 3), play(4, 4)},
     14},
};

// A case is known by its name in messages.
void PrintTo(const Case &c, std::ostream *out)
{
    *out << c.name;
}

class AgainstSdlMixer : public testing::TestWithParam<Case> {};

TEST_P(AgainstSdlMixer, SameMixAndChannels)
{
    const Case &c = GetParam();
    const Sounds sounds(c);
    Result real;
    through_sdl_mixer(c, sounds, real);
    if (testing::Test::HasFatalFailure())
        return;
    size_t loud = 0;
    for (std::int16_t v : real.pcm)
        loud += v != 0;
    ASSERT_GT(loud, real.pcm.size() / 4) << "SDL_mixer played next to nothing: the case tests nothing";

    const struct {
        const char *how;
        Result result;
    } ours[] = {
        {"our mixer in whole buffers", through_our_mixer(c, sounds, BUFFER)},
        {"our mixer in pieces of 100 frames", through_our_mixer(c, sounds, 100)},
        {"the page's module in quanta of 128 frames", through_page_module(c, sounds)},
    };
    for (const auto &o : ours) {
        EXPECT_EQ(first_difference(real.pcm, o.result.pcm), "") << o.how;
        EXPECT_EQ(real.channels, o.result.channels) << o.how << ": the channels the samples went to";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, AgainstSdlMixer, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<Case> &p) { return std::string(p.param.name); });

}  // namespace
