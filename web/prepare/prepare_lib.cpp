#include "prepare.h"

#include <algorithm>
#include <cstring>

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_mixer.h>
#include <zlib.h>

#include "../sdl/prepared.h"
#include "runtime/picture.h"

namespace webprep {

namespace {

void put32(std::vector<std::uint8_t> &out, std::uint32_t v)
{
    for (int i = 0; i < 4; i++)
        out.push_back((std::uint8_t)(v >> (8 * i)));
}

void put_bytes(std::vector<std::uint8_t> &out, const void *data, size_t size)
{
    const std::uint8_t *p = (const std::uint8_t *)data;
    out.insert(out.end(), p, p + size);
}

}  // namespace

bool prepare_picture(const std::string &path, PictureFormat format, std::vector<std::uint8_t> &out,
                     std::string &error)
{
    if (!picture_file_fits(path.c_str(), format, error))
        return false;
    SDL_Surface *loaded = IMG_Load(path.c_str());
    if (loaded == NULL) {
        error = IMG_GetError();
        return false;
    }
    SDL_Surface *shown = SDL_DisplayFormat(loaded);
    SDL_FreeSurface(loaded);
    if (shown == NULL) {
        error = SDL_GetError();
        return false;
    }
    if (shown->format->BytesPerPixel != 4) {
        SDL_FreeSurface(shown);
        error = "the display is not 32 bits a pixel";
        return false;
    }
    out.clear();
    put_bytes(out, LUMOVA_PICTURE_MAGIC, 8);
    put32(out, LUMOVA_PREPARED_VERSION);
    put32(out, (std::uint32_t)shown->w);
    put32(out, (std::uint32_t)shown->h);
    put32(out, shown->flags & SDL_SRCCOLORKEY);
    put32(out, shown->format->colorkey);
    bool locked = SDL_MUSTLOCK(shown) && SDL_LockSurface(shown) == 0;
    for (int y = 0; y < shown->h; y++) {
        const std::uint32_t *row = (const std::uint32_t *)((const std::uint8_t *)shown->pixels + y * shown->pitch);
        for (int x = 0; x < shown->w; x++)
            put32(out, row[x]);
    }
    if (locked)
        SDL_UnlockSurface(shown);
    SDL_FreeSurface(shown);
    return true;
}

bool prepare_sample(const std::string &path, std::vector<std::uint8_t> &out, std::string &error)
{
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    if (!Mix_QuerySpec(&frequency, &format, &channels)) {
        error = "the audio device is not open";
        return false;
    }
    if (format != AUDIO_S16LSB) {
        error = "the audio device is not signed 16-bit little-endian";
        return false;
    }
    if (!sample_file_fits(path.c_str(), error))
        return false;
    Mix_Chunk *chunk = Mix_LoadWAV_RW(SDL_RWFromFile(path.c_str(), "rb"), 1);
    if (chunk == NULL) {
        error = Mix_GetError();
        return false;
    }
    out.clear();
    put_bytes(out, LUMOVA_SAMPLE_MAGIC, 8);
    put32(out, LUMOVA_PREPARED_VERSION);
    put32(out, (std::uint32_t)frequency);
    put32(out, (std::uint32_t)channels);
    put32(out, chunk->alen);
    put_bytes(out, chunk->abuf, chunk->alen);
    Mix_FreeChunk(chunk);
    return true;
}

bool write_archive(const std::string &path, const std::vector<ArchiveEntry> &entries, std::string &error)
{
    std::vector<std::uint8_t> plain;
    const char *head = "LUMOVA-DATA 1\n";
    put_bytes(plain, head, std::strlen(head));
    for (const ArchiveEntry &e : entries) {
        put32(plain, (std::uint32_t)e.name.size());
        put_bytes(plain, e.name.data(), e.name.size());
        put32(plain, (std::uint32_t)e.data.size());
        put_bytes(plain, e.data.data(), e.data.size());
    }
    // zlib's gzip writer puts no time stamp in the header: the same media
    // give the same bytes.
    gzFile f = gzopen(path.c_str(), "wb9");
    if (f == NULL) {
        error = "cannot write " + path;
        return false;
    }
    size_t at = 0;
    bool ok = true;
    while (ok && at < plain.size()) {
        unsigned n = (unsigned)std::min<size_t>(plain.size() - at, 1u << 20);
        ok = gzwrite(f, plain.data() + at, n) == (int)n;
        at += n;
    }
    ok = gzclose(f) == Z_OK && ok;
    if (!ok)
        error = "cannot write " + path;
    return ok;
}

}  // namespace webprep
