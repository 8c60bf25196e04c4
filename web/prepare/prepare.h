// Media for the web build, decoded here by the native libraries so that the
// page gets exactly the native pixels and samples (see web/sdl/prepared.h),
// and sent to the page in the order the demo needs them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/catalogue.h"

namespace webprep {

// A picture as IMG_Load and SDL_DisplayFormat give it natively; needs the
// video mode set. The file must first pass the demo's own check for its
// format, as in the demo, so that SDL_image never sees what could crash it.
// False, with the reason, when it does not load.
bool prepare_picture(const std::string &path, PictureFormat format, std::vector<std::uint8_t> &out,
                     std::string &error);
// A sample as Mix_LoadWAV_RW gives it in the open device's format, after
// the demo's own check; needs the audio device open.
bool prepare_sample(const std::string &path, std::vector<std::uint8_t> &out, std::string &error);

// ---- the archive ----
//
// The page starts the demo before all of its media have arrived, so the
// archive is a stream of pieces in the order of the moments the demo first
// needs them, each with that moment, and the music in pieces of about a
// second, which the page decodes while the rest arrives. Its form, all
// numbers 32-bit little-endian:
//
//   "LUMOVA-DATA 2\n", the index's length, the index, the pieces' bytes.
//   The index: the music's decoding (first bytes, growth in percent, the
//   time a decoding may lag: milliseconds, and milliseconds per MB of the
//   bytes decoded), the music's length in sample
//   frames when decoded (0: unknown), the piece count, then per piece: the
//   file's name (length, bytes), its kind (0 picture, 1 sample, 2 music,
//   3 a file as it is), the file's whole length, the piece's place in the
//   file, the file's head (length, bytes: given here, in the file's first
//   piece, so that the page can lay the file out before its data come), the
//   moment it is needed (milliseconds of the demo's clock), its packing (0
//   as it is, 1 gzip), its length in the archive and its length unpacked.
//   The pieces follow in the index's order, each packed on its own.

enum class Kind : std::uint32_t { picture = 0, sample = 1, music = 2, other = 3 };

// A file of the media folder, whole, as the page gets it.
struct MediaFile {
    std::string name;
    Kind kind = Kind::other;
    std::vector<std::uint8_t> data;
    std::uint32_t head = 0;     // the bytes the page needs at once: a header, the music's first bytes
    std::uint32_t need_ms = 0;  // when the demo first reads its data (the music: when it starts)
};

// How the page decodes the music while it arrives: the first time once
// `first_bytes` are in, then whenever the bytes in have grown by
// `growth_percent` (and by `first_bytes` at least), and once all are in.
// The sound of bytes that have arrived reaches the mixer within `lag_ms`
// plus `lag_ms_per_mb` for each MB decoded (a decoding may wait for the one
// before it, and each goes over the music from its start). The moment each
// piece of the music is needed follows from it.
struct MusicDecoding {
    std::uint32_t first_bytes = 16 * 1024;
    std::uint32_t growth_percent = 150;
    std::uint32_t lag_ms = 400;
    std::uint32_t lag_ms_per_mb = 2000;
};

// An MP3 file's frames: where each starts, and the sample frames each
// decodes to. Empty when the data are not MPEG audio from their first
// frame on (after an ID3v2 tag), or a frame runs past the end.
struct Mp3Frame {
    std::uint32_t at;
    std::uint32_t samples;
    std::uint32_t rate;
};
std::vector<Mp3Frame> mp3_frames(const std::vector<std::uint8_t> &data);

struct Piece {
    std::string name;
    Kind kind = Kind::other;
    std::uint32_t file_length = 0;
    std::uint32_t at = 0;  // the piece's place in its file
    std::vector<std::uint8_t> head;
    std::uint32_t need_ms = 0;
    std::vector<std::uint8_t> data;  // unpacked
};

// The files cut into pieces with the moment each is needed, in the order
// they go out: earliest need first, the files' order among equals. The
// music is cut at its frames into pieces of about `music_piece_ms`.
std::vector<Piece> schedule(const std::vector<MediaFile> &files, const MusicDecoding &decoding,
                            std::uint32_t music_piece_ms = 1000);

// The archive; each piece gzip-compressed when that makes it smaller.
// `music_frames` is the music's decoded length (0: unknown).
bool write_archive(const std::string &path, const std::vector<Piece> &pieces, const MusicDecoding &decoding,
                   std::uint32_t music_frames, std::string &error);

}  // namespace webprep
