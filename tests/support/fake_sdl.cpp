/*
 * Stands in for SDL and SDL_mixer calls through the linker's __wrap_ and __real_ names, so tests
 * get a clock they control and a record of every call. The ticks, delays and flips all move one
 * shared clock, clock_now, and each sound start is stamped with the clock at that moment. The
 * audio, video-mode and cursor wrappers record their arguments and still call the real functions.
 * reset puts every piece of state back to its start between tests.
 */
#include "support/fake_sdl.h"

#include <cstring>
#include <deque>

#include "runtime/catalogue.h"
#include "runtime/globals.h"
#include "runtime/runtime.h"

namespace fake {

static Uint32 clock_now;
static std::deque<Uint32> scripted;
Uint32 step_per_read;
Uint32 flip_cost;
long reads;
long flips;
std::vector<Uint32> delays;
std::vector<SoundStart> sounds;
// -1 means no volume has been set yet; it is what the first Mix_VolumeMusic call returns as the
// previous volume.
int music_volume = -1;
Mix_Music *faded_in;
int fade_loops, fade_ms;
long fade_calls;
std::vector<AudioOpen> audio_opens;
std::vector<int> cursor_calls;
std::vector<Uint32> video_mode_flags;
static std::deque<Uint8> events;
bool escape_down;
std::function<void(Uint32)> on_delay;
static Uint8 keys[SDLK_LAST];

void set_clock(Uint32 t)
{
    clock_now = t;
    // This discards any scripted readings, so call set_clock before script_readings, not after.
    scripted.clear();
}

void script_readings(std::vector<Uint32> readings)
{
    scripted.assign(readings.begin(), readings.end());
}

Uint32 now()
{
    return clock_now;
}

void queue_event(Uint8 type)
{
    events.push_back(type);
}

void reset()
{
    clock_now = 0;
    scripted.clear();
    step_per_read = 0;
    flip_cost = 0;
    reads = 0;
    flips = 0;
    delays.clear();
    sounds.clear();
    music_volume = -1;
    faded_in = NULL;
    fade_loops = fade_ms = 0;
    fade_calls = 0;
    audio_opens.clear();
    cursor_calls.clear();
    video_mode_flags.clear();
    events.clear();
    escape_down = false;
    on_delay = nullptr;
    std::memset(keys, 0, sizeof keys);
}

}  // namespace fake

extern "C" {

int __real_Mix_OpenAudio(int frequency, Uint16 format, int channels, int chunksize);
SDL_Surface *__real_SDL_SetVideoMode(int width, int height, int bpp, Uint32 flags);
int __real_SDL_ShowCursor(int toggle);

Uint32 __wrap_SDL_GetTicks(void)
{
    Uint32 value;
    // Scripted readings are used first, and the clock still advances on each of them. For example,
    // with the clock at 100, step_per_read 10 and readings {5, 7}, three reads return 5, 7 and
    // 120, and leave the clock at 130.
    if (!fake::scripted.empty()) {
        value = fake::scripted.front();
        fake::scripted.pop_front();
    } else {
        value = fake::clock_now;
    }
    fake::clock_now += fake::step_per_read;
    fake::reads++;
    return value;
}

void __wrap_SDL_Delay(Uint32 ms)
{
    // The hook runs before the delay is recorded and the clock advances, so it sees the clock as
    // it was before the wait.
    if (fake::on_delay)
        fake::on_delay(ms);
    fake::delays.push_back(ms);
    fake::clock_now += ms;
}

int __wrap_SDL_Flip(SDL_Surface *s)
{
    (void)s;
    fake::flips++;
    fake::clock_now += fake::flip_cost;
    return 0;
}

int __wrap_SDL_PollEvent(SDL_Event *event)
{
    if (fake::events.empty())
        return 0;
    // With a null event, the queued type is still consumed and reported as present.
    if (event != NULL) {
        std::memset(event, 0, sizeof *event);
        event->type = fake::events.front();
    }
    fake::events.pop_front();
    return 1;
}

Uint8 *__wrap_SDL_GetKeyState(int *numkeys)
{
    if (numkeys != NULL)
        *numkeys = SDLK_LAST;
    // This is refreshed on every call, so a test can change escape_down between passes.
    fake::keys[SDLK_ESCAPE] = fake::escape_down ? 1 : 0;
    return fake::keys;
}

int __wrap_Mix_PlayChannelTimed(int channel, Mix_Chunk *chunk, int loops, int ticks)
{
    (void)channel;
    (void)loops;
    (void)ticks;
    // A null sample is refused by the mixer and never heard.
    if (chunk == NULL)
        return -1;
    fake::sounds.push_back({chunk, fake::clock_now});
    return 0;
}

int __wrap_Mix_FadeInMusic(Mix_Music *music, int loops, int ms)
{
    fake::fade_calls++;
    fake::faded_in = music;
    fake::fade_loops = loops;
    fake::fade_ms = ms;
    return music == NULL ? -1 : 0;
}

int __wrap_Mix_VolumeMusic(int volume)
{
    int previous = fake::music_volume;
    // A negative volume only queries the current value and changes nothing.
    if (volume >= 0)
        fake::music_volume = volume;
    return previous;
}

int __wrap_Mix_OpenAudio(int frequency, Uint16 format, int channels, int chunksize)
{
    fake::audio_opens.push_back({frequency, format, channels, chunksize});
    return __real_Mix_OpenAudio(frequency, format, channels, chunksize);
}

SDL_Surface *__wrap_SDL_SetVideoMode(int width, int height, int bpp, Uint32 flags)
{
    fake::video_mode_flags.push_back(flags);
    SDL_Surface *s = __real_SDL_SetVideoMode(width, height, bpp, flags);
    if (s != NULL)
        SDL_FillRect(s, NULL, fake::dirty_screen_word);
    return s;
}

int __wrap_SDL_ShowCursor(int toggle)
{
    fake::cursor_calls.push_back(toggle);
    return __real_SDL_ShowCursor(toggle);
}

}  // extern "C"

