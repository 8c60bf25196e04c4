#include "prepare.h"

#include <algorithm>
#include <cstdio>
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

// ---- the archive ----

std::vector<Mp3Frame> mp3_frames(const std::vector<std::uint8_t> &data)
{
    // Kilobits a second by bitrate index, for layer III: MPEG-1, then
    // MPEG-2 and 2.5.
    static const int kbps1[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
    static const int kbps2[16] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0};
    static const int rates[3] = {44100, 48000, 32000};
    std::vector<Mp3Frame> frames;
    size_t at = 0;
    // An ID3v2 tag first: its length is in the last four of its ten header
    // bytes, seven bits each.
    if (data.size() >= 10 && data[0] == 'I' && data[1] == 'D' && data[2] == '3') {
        size_t tag = ((size_t)(data[6] & 0x7f) << 21 | (size_t)(data[7] & 0x7f) << 14 |
                      (size_t)(data[8] & 0x7f) << 7 | (size_t)(data[9] & 0x7f)) + 10;
        at = tag;
    }
    while (at < data.size()) {
        if (data.size() - at == 128 && data[at] == 'T' && data[at + 1] == 'A' && data[at + 2] == 'G')
            break;  // an ID3v1 tag ends the file
        if (data.size() - at < 4)
            return {};
        const std::uint8_t *h = &data[at];
        int version = (h[1] >> 3) & 3;  // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
        int layer = (h[1] >> 1) & 3;    // 1: layer III
        int bitrate = h[2] >> 4, rate = (h[2] >> 2) & 3, padding = (h[2] >> 1) & 1;
        if (h[0] != 0xff || (h[1] & 0xe0) != 0xe0 || version == 1 || layer != 1 || rate == 3 || bitrate == 0 ||
            bitrate == 15)
            return {};
        int hz = rates[rate] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
        bool one = version == 3;
        size_t length = (size_t)((one ? 144000 : 72000) * (one ? kbps1 : kbps2)[bitrate] / hz + padding);
        if (at + length > data.size())
            return {};
        frames.push_back({(std::uint32_t)at, one ? 1152u : 576u, (std::uint32_t)hz});
        at += length;
    }
    return frames;
}

namespace {

// Milliseconds of sound in the frames that end at or before byte `until`.
std::uint32_t sound_ms_before(const std::vector<Mp3Frame> &frames, size_t file_length, size_t until)
{
    std::uint64_t samples = 0;
    std::uint32_t rate = 44100;
    for (size_t i = 0; i < frames.size(); i++) {
        size_t end = i + 1 < frames.size() ? frames[i + 1].at : file_length;
        if (end > until)
            break;
        samples += frames[i].samples;
        rate = frames[i].rate;
    }
    return (std::uint32_t)(samples * 1000 / rate);
}

// When the piece of the music from byte `from` on must be in: the page
// decodes the music once `first_bytes` are in and then each time the bytes
// in have grown by the growth, so sound at byte p is decoded once the bytes
// up to max(p + first, p * growth) are in. This piece is first among the
// bytes missing when the sound passes min(from - first, from / growth); it
// must be in by then, less the lag of the decoding.
std::uint32_t music_need_ms(const MediaFile &music, const std::vector<Mp3Frame> &frames, const MusicDecoding &d,
                            size_t from)
{
    if (from < d.first_bytes)
        return 0;
    size_t grown = (size_t)((std::uint64_t)from * 100 / d.growth_percent);
    size_t covered = std::min(from - d.first_bytes, grown);
    std::int64_t need = (std::int64_t)music.need_ms + sound_ms_before(frames, music.data.size(), covered) -
                        d.lag_ms - (std::int64_t)((std::uint64_t)from * d.lag_ms_per_mb / 1000000);
    return need > 0 ? (std::uint32_t)need : 0;
}

bool gzip(const std::vector<std::uint8_t> &in, std::vector<std::uint8_t> &out)
{
    z_stream z{};
    // 15 + 16: a gzip wrapper, which the page unpacks with
    // DecompressionStream("gzip"); zlib puts no time stamp in it.
    if (deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    out.resize(deflateBound(&z, (uLong)in.size()) + 32);
    z.next_in = const_cast<Bytef *>(in.data());
    z.avail_in = (uInt)in.size();
    z.next_out = out.data();
    z.avail_out = (uInt)out.size();
    int status = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return status == Z_STREAM_END;
}

}  // namespace

std::vector<Piece> schedule(const std::vector<MediaFile> &files, const MusicDecoding &decoding,
                            std::uint32_t music_piece_ms)
{
    std::vector<Piece> pieces;
    for (const MediaFile &f : files) {
        Piece first;
        first.name = f.name;
        first.kind = f.kind;
        first.file_length = (std::uint32_t)f.data.size();
        std::uint32_t head = std::min<std::uint32_t>(f.head, first.file_length);
        first.head.assign(f.data.begin(), f.data.begin() + head);
        std::vector<Mp3Frame> frames;
        if (f.kind == Kind::music)
            frames = mp3_frames(f.data);
        if (frames.empty()) {
            // One piece: a picture, a sample, a file as it is, or music
            // that cannot be cut at its frames (needed whole when it starts).
            first.at = head;
            first.need_ms = f.need_ms;
            first.data.assign(f.data.begin() + head, f.data.end());
            pieces.push_back(std::move(first));
            continue;
        }
        // The music: cut at the frame boundaries into pieces of about
        // music_piece_ms each; what stands before the first frame goes with
        // the first piece.
        size_t from = 0;
        std::uint64_t samples = 0, cut_at = 0;
        for (size_t i = 0; i <= frames.size(); i++) {
            size_t end = i < frames.size() ? frames[i].at : f.data.size();
            bool last = i == frames.size();
            if (!last && samples < cut_at) {
                samples += frames[i].samples;
                continue;
            }
            if (end > from) {
                Piece p;
                p.name = f.name;
                p.kind = f.kind;
                p.file_length = first.file_length;
                p.at = (std::uint32_t)from;
                p.need_ms = music_need_ms(f, frames, decoding, from);
                p.data.assign(f.data.begin() + from, f.data.begin() + end);
                if (from == 0)
                    p.head = first.head;
                pieces.push_back(std::move(p));
                from = end;
            }
            if (last)
                break;
            cut_at = samples + (std::uint64_t)frames[i].rate * music_piece_ms / 1000;
            samples += frames[i].samples;
        }
    }
    std::stable_sort(pieces.begin(), pieces.end(),
                     [](const Piece &a, const Piece &b) { return a.need_ms < b.need_ms; });
    return pieces;
}

bool write_archive(const std::string &path, const std::vector<Piece> &pieces, const MusicDecoding &decoding,
                   std::uint32_t music_frames, std::string &error)
{
    std::vector<std::uint8_t> index, body;
    put32(index, decoding.first_bytes);
    put32(index, decoding.growth_percent);
    put32(index, decoding.lag_ms);
    put32(index, decoding.lag_ms_per_mb);
    put32(index, music_frames);
    put32(index, (std::uint32_t)pieces.size());
    for (const Piece &p : pieces) {
        std::vector<std::uint8_t> packed;
        bool packs = gzip(p.data, packed) && packed.size() < p.data.size();
        const std::vector<std::uint8_t> &stored = packs ? packed : p.data;
        put32(index, (std::uint32_t)p.name.size());
        put_bytes(index, p.name.data(), p.name.size());
        put32(index, (std::uint32_t)p.kind);
        put32(index, p.file_length);
        put32(index, p.at);
        put32(index, (std::uint32_t)p.head.size());
        put_bytes(index, p.head.data(), p.head.size());
        put32(index, p.need_ms);
        put32(index, packs ? 1 : 0);
        put32(index, (std::uint32_t)stored.size());
        put32(index, (std::uint32_t)p.data.size());
        put_bytes(body, stored.data(), stored.size());
    }
    std::vector<std::uint8_t> out;
    const char *magic = "LUMOVA-DATA 2\n";
    put_bytes(out, magic, std::strlen(magic));
    put32(out, (std::uint32_t)index.size());
    out.insert(out.end(), index.begin(), index.end());
    out.insert(out.end(), body.begin(), body.end());
    FILE *f = std::fopen(path.c_str(), "wb");
    bool ok = f != NULL && std::fwrite(out.data(), 1, out.size(), f) == out.size();
    ok = f != NULL && std::fclose(f) == 0 && ok;
    if (!ok)
        error = "cannot write " + path;
    return ok;
}

}  // namespace webprep
