// The check of a media file as the demo finds it in its folder: the file
// read whole through SDL, then held to what the demo's pictures and samples
// can be (picture.cpp) before SDL_image or SDL_mixer sees it.
//
// This is the one place that reads the files for the check. A build whose
// loaders take media already checked and decoded elsewhere leaves this file
// out and gives these two functions its own definitions.
#include <cstddef>
#include <string>
#include <vector>

#include <SDL.h>

#include "picture.h"

namespace {

// Reads a whole file, up to one byte over `most`, so that a file too big
// shows as one. False, with SDL's reason, when it cannot be opened.
bool read_file(const char *file, std::size_t most, std::vector<unsigned char> &bytes, std::string &reason)
{
    SDL_RWops *in = SDL_RWFromFile(file, "rb");
    if (in == NULL) {
        reason = SDL_GetError();
        return false;
    }
    unsigned char chunk[65536];
    int got;
    while (bytes.size() <= most && (got = SDL_RWread(in, chunk, 1, sizeof chunk)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    SDL_RWclose(in);
    return true;
}

}  // namespace

bool picture_file_fits(const char *file, PictureFormat format, std::string &reason)
{
    std::vector<unsigned char> bytes;
    return read_file(file, max_picture_bytes, bytes, reason) &&
           picture_fits(format, bytes.data(), bytes.size(), reason);
}

bool sample_file_fits(const char *file, std::string &reason)
{
    std::vector<unsigned char> bytes;
    if (!read_file(file, max_sample_bytes, bytes, reason))
        return true;
    return sample_fits(bytes.data(), bytes.size(), reason);
}
