#include "session.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

#include "runtime/catalogue.h"
#include "runtime/globals.h"
#include "runtime/runtime.h"

namespace capture {

Session *current = nullptr;

namespace {

// The demo's name for a sample, found by the global that holds it.
std::string sample_name(const Mix_Chunk *chunk)
{
    for (int i = 0; i < sample_count; i++) {
        if (chunk == sample_chunk(i))
            return sample_catalogue[i].name;
    }
    return "sample";
}

}  // namespace

std::uint64_t frame_hash(const Picture &picture)
{
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (std::uint32_t word : picture.words) {
        const std::uint8_t bytes[3] = {picture.r(word), picture.g(word), picture.b(word)};
        for (std::uint8_t byte : bytes) {
            hash ^= byte;
            hash *= 0x100000001b3ULL;
        }
    }
    return hash;
}

namespace {

// The flipped screens, kept in buffers that go back to a free list when the
// last holder lets go, so that a flip does not ask the system for fresh
// memory every few milliseconds.
struct PicturePool {
    std::mutex lock;
    std::vector<Picture *> free;
    ~PicturePool()
    {
        for (Picture *p : free)
            delete p;
    }
};

std::shared_ptr<Picture> pooled_picture()
{
    static std::shared_ptr<PicturePool> pool = std::make_shared<PicturePool>();
    Picture *picture = nullptr;
    {
        std::lock_guard<std::mutex> hold(pool->lock);
        if (!pool->free.empty()) {
            picture = pool->free.back();
            pool->free.pop_back();
        }
    }
    if (picture == nullptr)
        picture = new Picture;
    std::shared_ptr<PicturePool> keep = pool;
    return std::shared_ptr<Picture>(picture, [keep](Picture *p) {
        std::lock_guard<std::mutex> hold(keep->lock);
        keep->free.push_back(p);
    });
}

}  // namespace

Session::Session(Settings settings, FrameSink sink)
    : settings_(settings), sink_(std::move(sink)), clock_(settings.clock)
{
    // round(length * fps): 1890 frames at 60 per second.
    std::uint64_t scaled = settings_.length_us * (std::uint64_t)settings_.fps;
    frame_count_ = (int)((scaled + 500000) / 1000000);
    // Before the first flip the screen is black.
    auto black = std::make_shared<Picture>();
    black->w = playback::frame_width;
    black->h = playback::frame_height;
    black->words.assign((size_t)black->w * black->h, 0);
    shown_ = black;
}

std::uint64_t Session::frame_time_us(int index) const
{
    return (std::uint64_t)index * 1000000 / (std::uint64_t)settings_.fps;
}

int Session::frame_at(std::uint64_t t_us) const
{
    // Frame k is shown from k / fps on, up to the next one.
    std::uint64_t k = t_us * (std::uint64_t)settings_.fps / 1000000;
    if (k >= (std::uint64_t)frame_count_)
        return frame_count_ - 1;
    return (int)k;
}

void Session::want_scene_frame(int slot, std::uint64_t offset_us, std::function<void(int)> resolved)
{
    scene_requests_.push_back({slot, offset_us, std::move(resolved), false, -1});
}

void Session::note_scene()
{
    // Start-up is over once the music has been asked to fade in; from then
    // on each wait follows a scene call, and a new slot means a hand-over.
    if (!started_ || (int)skene == last_slot_)
        return;
    int ended = last_slot_;
    last_slot_ = skene;
    scenes_.push_back({last_slot_, now_us(), temp3});
    // A moment asked for in the scene just ended may lie past its end.
    for (const SceneRequest &request : scene_requests_) {
        if (request.done && request.slot == ended && request.index >= 0 &&
            frame_time_us(request.index) >= (std::uint64_t)temp3 * 1000) {
            std::fprintf(stderr, "capture: scene %d ended before %.3f s into it; that frame falls in scene %d\n",
                         request.slot, (double)request.offset_us / 1e6, last_slot_);
        }
    }
    for (SceneRequest &request : scene_requests_) {
        if (request.done || request.slot != last_slot_)
            continue;
        // Counted from the scene's own clock base, which the demo took from
        // the tick count of this very pass.
        std::uint64_t at = (std::uint64_t)temp3 * 1000 + request.offset_us;
        int index = frame_at(at);
        if (index < next_frame_) {
            // Already shown: only possible for a time right at the scene's start.
            index = next_frame_;
        }
        request.done = true;
        request.index = index;
        request.resolved(index);
    }
}

void Session::wait(Uint32 ms)
{
    if (started_)
        passes_++;
    note_scene();
    clock_.wait(ms);
}

void Session::emit_before(std::uint64_t t_us)
{
    // Every frame whose time is before t shows the picture flipped last.
    while (next_frame_ < frame_count_ &&
           (std::uint64_t)next_frame_ * 1000000 < t_us * (std::uint64_t)settings_.fps) {
        sink_(next_frame_, shown_);
        next_frame_++;
    }
}

void Session::flip(SDL_Surface *surface)
{
    flips_++;
    // The picture flipped now is shown from now on; frames before now show
    // the one before it.
    emit_before(now_us());
    if (surface != NULL && surface->format->BytesPerPixel == 4) {
        std::shared_ptr<Picture> picture = pooled_picture();
        bool locked = SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) == 0;
        const SDL_PixelFormat &f = *surface->format;
        picture->w = surface->w;
        picture->h = surface->h;
        picture->rmask = f.Rmask;
        picture->gmask = f.Gmask;
        picture->bmask = f.Bmask;
        picture->rshift = f.Rshift;
        picture->gshift = f.Gshift;
        picture->bshift = f.Bshift;
        picture->words.resize((size_t)picture->w * picture->h);
        const std::uint8_t *row = (const std::uint8_t *)surface->pixels;
        for (int y = 0; y < picture->h; y++, row += surface->pitch)
            std::memcpy(&picture->words[(size_t)y * picture->w], row, (size_t)picture->w * 4);
        if (locked)
            SDL_UnlockSurface(surface);
        shown_ = std::move(picture);
    }
    if (flip_sink_)
        flip_sink_(flips_, now_us(), shown_);
    clock_.flip();
}

void Session::finish()
{
    // The last picture stays up to the end of the capture.
    emit_before(UINT64_MAX / (std::uint64_t)settings_.fps);
    for (SceneRequest &request : scene_requests_) {
        if (!request.done) {
            request.done = true;
            request.resolved(-1);
        }
    }
}

void Session::opened_audio(int result, int frequency, Uint16 format, int channels, int chunksize)
{
    audio_.open = result == 0;
    if (!audio_.open)
        return;
    // The device may differ from what was asked; the mixer works in what it got.
    int got_frequency = 0, got_channels = 0;
    Uint16 got_format = 0;
    if (Mix_QuerySpec(&got_frequency, &got_format, &got_channels)) {
        frequency = got_frequency;
        format = got_format;
        channels = got_channels;
    }
    audio_.frequency = frequency;
    audio_.format = format;
    audio_.channels = channels;
    audio_.chunksize = chunksize;
}

int Session::play(Mix_Chunk *chunk)
{
    // The mixer refuses a missing sample.
    if (chunk == NULL || !audio_.open)
        return -1;
    int frame_bytes = 2 * audio_.channels;
    std::uint64_t frames = chunk->alen / (Uint32)frame_bytes;
    std::uint64_t length_us = frames * 1000000 / (std::uint64_t)audio_.frequency;
    // The first channel that is not playing.
    int channel = channels_.first_free(now_us());
    if (channel < 0)
        return -1;
    channels_.start(channel, now_us(), length_us);

    SampleStart start;
    start.name = sample_name(chunk);
    start.at_us = now_us();
    start.channel = channel;
    start.pcm.resize(frames * (std::uint64_t)audio_.channels);
    std::memcpy(start.pcm.data(), chunk->abuf, start.pcm.size() * 2);
    start.volume = chunk->volume;
    samples_.push_back(std::move(start));
    return channel;
}

void Session::loaded_music(Mix_Music *music, const char *file)
{
    if (music != NULL)
        music_files_[music] = file;
}

int Session::fade_in_music(Mix_Music *music, int loops, int ms)
{
    // The last step of start-up: the scenes run from here on.
    started_ = true;
    if (music == NULL || !audio_.open)
        return -1;
    music_.started = true;
    music_.file = music_files_[music];
    music_.at_us = now_us();
    music_.loops = loops;
    music_.fade_ms = ms;
    return 0;
}

int Session::music_volume(int volume)
{
    int previous = music_.volume;
    if (volume >= 0)
        music_.volume = volume > MIX_MAX_VOLUME ? MIX_MAX_VOLUME : volume;
    return previous;
}

int play_demo(Session &session)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    demo_reset();
    current = &session;
    int status = demo_main();
    std::fflush(stdout);
    return status;
}

}  // namespace capture
