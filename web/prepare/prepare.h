// Media for the web build, decoded here by the native libraries so that the
// page gets exactly the native pixels and samples (see web/sdl/prepared.h).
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

// The archive the page unpacks into its file system: "LUMOVA-DATA 1\n", then
// for each file its name's length, the name, the data's length and the data
// (lengths 32-bit little-endian), all of it gzip-compressed.
struct ArchiveEntry {
    std::string name;
    std::vector<std::uint8_t> data;
};
bool write_archive(const std::string &path, const std::vector<ArchiveEntry> &entries, std::string &error);

}  // namespace webprep
