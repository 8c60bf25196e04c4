/*
 * Runs one fuzz input through the demo's own check and loading calls and reports what happened.
 * The input's first byte picks the slot, the check may turn the rest away, and otherwise the rest
 * is handed to SDL_image or SDL_mixer through a Stream that counts reads and how far they reach.
 * The fuzzer and the corpus test then read the Outcome. open_devices must run first, because
 * loading into the display's and device's formats needs the video mode and audio device.
 */
#include "load_input.h"

#include <cstdlib>
#include <cstring>

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_mixer.h>

#include "runtime/catalogue.h"
#include "runtime/picture.h"

namespace fuzz {

namespace {

// A read-only stream over the input that notes how far the library reads:
// the fuzzer cannot see inside the library, but it can see that.
struct Stream {
    const std::uint8_t *data;
    std::size_t size, at, furthest;
    int reads;
};

Stream *stream_of(SDL_RWops *rw)
{
    return static_cast<Stream *>(rw->hidden.unknown.data1);
}

// Seeks are clamped to [0, size], so a seek past either end lands on that end instead of failing,
// and the reported position is always within the input.
int stream_seek(SDL_RWops *rw, int offset, int whence)
{
    Stream *s = stream_of(rw);
    long base = whence == RW_SEEK_SET ? 0 : whence == RW_SEEK_CUR ? (long)s->at : (long)s->size;
    long to = base + offset;
    if (to < 0)
        to = 0;
    if (to > (long)s->size)
        to = (long)s->size;
    s->at = (std::size_t)to;
    return (int)s->at;
}

int stream_read(SDL_RWops *rw, void *ptr, int size, int maxnum)
{
    Stream *s = stream_of(rw);
    // Every call is counted, including zero-sized ones, so the count shows how often the library
    // asked even when it got nothing.
    s->reads++;
    if (size <= 0 || maxnum <= 0)
        return 0;
    // Only whole items are copied. For example, with 10 bytes left and size 4, two items (8 bytes)
    // are returned and the last 2 bytes stay unread.
    std::size_t whole = (s->size - s->at) / (std::size_t)size;
    std::size_t n = whole < (std::size_t)maxnum ? whole : (std::size_t)maxnum;
    std::memcpy(ptr, s->data + s->at, n * (std::size_t)size);
    s->at += n * (std::size_t)size;
    if (s->at > s->furthest)
        s->furthest = s->at;
    return (int)n;
}

int stream_write(SDL_RWops *, const void *, int, int)
{
    return -1;
}

int stream_close(SDL_RWops *rw)
{
    // Only the RWops is freed here. The Stream it points to belongs to load_input's stack frame.
    SDL_FreeRW(rw);
    return 0;
}

SDL_RWops *open_stream(Stream &s)
{
    SDL_RWops *rw = SDL_AllocRW();
    rw->seek = stream_seek;
    rw->read = stream_read;
    rw->write = stream_write;
    rw->close = stream_close;
    // The Stream must outlive the RWops; load_input keeps it alive across the whole load call.
    rw->hidden.unknown.data1 = &s;
    return rw;
}

}  // namespace

void open_devices()
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    SDL_Init(0);
    // The demo's display and sound formats.
    Mix_OpenAudio(44100, AUDIO_S16LSB, 2, 1024);
    SDL_SetVideoMode(640, 480, 32, SDL_HWSURFACE | SDL_DOUBLEBUF | SDL_FULLSCREEN);
}

void close_devices()
{
    Mix_CloseAudio();
    SDL_Quit();
}

bool refused_by_check(const std::uint8_t *data, std::size_t size, std::string &reason)
{
    // An empty input is reported as not refused; load_input returns before it gets here.
    if (size == 0)
        return false;
    // Same mapping as load_input: for example, a first byte of 25 gives 12, the sample kind, and
    // 13 gives picture slot 0.
    int kind = data[0] % 13;
    if (kind == sample_kind)
        return !sample_fits(data + 1, size - 1, reason);
    return !picture_fits(picture_catalogue[kind].format, data + 1, size - 1, reason);
}

// FUZZ_UNCHECKED, the fuzz script's second build, leaves out the checks:
// what the libraries do with any bytes.
Outcome load_input(const std::uint8_t *data, std::size_t size)
{
    Outcome out;
    // kind stays -1, which the fuzzer entry takes as nothing to mark.
    if (size == 0)
        return out;
    out.kind = data[0] % 13;
#ifndef FUZZ_UNCHECKED
    if (refused_by_check(data, size, out.reason)) {
        out.refused = true;
        return out;
    }
#endif
    Stream stream = {data + 1, size - 1, 0, 0, 0};
    if (out.kind == sample_kind) {
        // The 1 lets the mixer close the stream, which reaches stream_close.
        Mix_Chunk *chunk = Mix_LoadWAV_RW(open_stream(stream), 1);
        out.loaded = chunk != NULL;
        if (chunk != NULL)
            Mix_FreeChunk(chunk);
        else
            out.reason = Mix_GetError();
    } else {
        const PictureEntry &picture = picture_catalogue[out.kind];
        // IMG_Load(name) is this call over the file, with the name's
        // extension as the type.
        char *type = const_cast<char *>(std::strrchr(picture.file, '.') + 1);
        SDL_Surface *loaded = IMG_LoadTyped_RW(open_stream(stream), 1, type);
        if (loaded == NULL) {
            out.reason = IMG_GetError();
        } else {
            // A failing copy leaves loaded false, with the reason filled in by display_copy.
            SDL_Surface *copy = display_copy(loaded, picture.keyed, out.reason);
            if (copy != NULL) {
                out.loaded = true;
                out.w = copy->w;
                out.h = copy->h;
                SDL_FreeSurface(copy);
            }
        }
    }
    out.furthest = stream.furthest;
    out.reads = stream.reads;
    return out;
}

}  // namespace fuzz
