// The page, as the native tests stand in for it: a monotonic clock, waits
// that sleep, a canvas that is always there and keeps the last picture, and
// no sound output.
#include <chrono>
#include <thread>

#include "platform.h"

namespace websdl {

double lumova_now_ms(void)
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

void lumova_sleep(double ms)
{
    std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(ms));
}

int lumova_video_open(int w, int h)
{
    return w > 0 && h > 0;
}

void lumova_present(const Uint8 *rgba, int w, int h, double now_us)
{
    (void)rgba;
    (void)w;
    (void)h;
    (void)now_us;
}

void lumova_video_close(void) {}

void lumova_cursor(int show)
{
    (void)show;
}

void lumova_log(const char *line)
{
    (void)line;
}

int lumova_audio_open(int frequency, int channels, int chunksize)
{
    (void)frequency;
    (void)channels;
    (void)chunksize;
    return -1;
}

void lumova_audio_close(void) {}
int lumova_music_load(const char *path)
{
    (void)path;
    return 0;
}
void lumova_music_start(int id, int loops, int fade_ms, int volume)
{
    (void)id;
    (void)loops;
    (void)fade_ms;
    (void)volume;
}
void lumova_music_volume(int volume)
{
    (void)volume;
}
int lumova_chunk_load(const Uint8 *pcm, int bytes, int volume)
{
    (void)pcm;
    (void)bytes;
    (void)volume;
    return 0;
}
void lumova_chunk_play(int id, int channel)
{
    (void)id;
    (void)channel;
}

// Every file is whole from the start.
int lumova_media_later(const char *file, int offset, void *to, int bytes)
{
    (void)file;
    (void)offset;
    (void)to;
    (void)bytes;
    return 0;
}
void lumova_media_copied(const void *from, void *to, int bytes)
{
    (void)from;
    (void)to;
    (void)bytes;
}
void lumova_media_freed(const void *at)
{
    (void)at;
}
int lumova_media_due(double now_ms)
{
    (void)now_ms;
    return 2;
}
void lumova_media_wait(double now_ms)
{
    (void)now_ms;
}

}  // namespace websdl
