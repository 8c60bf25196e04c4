// prepare: the demo's media folder as the web build's data archive. Pictures
// are decoded by SDL_image and converted to the display's format, samples are
// loaded by SDL_mixer in the demo's sound format, both exactly as the native
// demo gets them; the music goes as it is (the page decodes it).
//
//   prepare MEDIA_DIR ARCHIVE
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <SDL.h>
#include <SDL_mixer.h>

#include "prepare.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::uint8_t> read_whole(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool has_suffix(std::string name, const std::string &suffix)
{
    for (char &c : name)
        c = (char)std::tolower((unsigned char)c);
    return name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: prepare MEDIA_DIR ARCHIVE\n");
        return 2;
    }
    const fs::path media = argv[1];
    // The demo's own display and sound format, headless.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    SDL_Init(0);
    if (Mix_OpenAudio(44100, AUDIO_S16LSB, 2, 1024) != 0) {
        std::fprintf(stderr, "prepare: cannot open the audio device: %s\n", Mix_GetError());
        return 1;
    }
    if (SDL_SetVideoMode(640, 480, 32, SDL_HWSURFACE | SDL_DOUBLEBUF | SDL_FULLSCREEN) == NULL) {
        std::fprintf(stderr, "prepare: cannot set the video mode: %s\n", SDL_GetError());
        return 1;
    }

    std::vector<fs::path> files;
    std::error_code listing;
    for (const fs::directory_entry &e : fs::directory_iterator(media, listing)) {
        if (e.is_regular_file())
            files.push_back(e.path());
    }
    if (listing) {
        std::fprintf(stderr, "prepare: cannot read %s: %s\n", media.c_str(), listing.message().c_str());
        return 1;
    }
    std::sort(files.begin(), files.end());

    std::vector<webprep::ArchiveEntry> entries;
    int pictures = 0, samples = 0, others = 0;
    for (const fs::path &path : files) {
        webprep::ArchiveEntry entry;
        entry.name = path.filename().string();
        std::string error;
        bool picture = has_suffix(entry.name, ".gif") || has_suffix(entry.name, ".jpg") ||
                       has_suffix(entry.name, ".jpeg") || has_suffix(entry.name, ".png");
        bool sample = has_suffix(entry.name, ".wav");
        bool music = has_suffix(entry.name, ".mp3");
        if (!picture && !sample && !music)
            continue;
        if (picture && webprep::prepare_picture(path.string(), entry.data, error)) {
            pictures++;
        } else if (sample && webprep::prepare_sample(path.string(), entry.data, error)) {
            samples++;
        } else {
            // Music, and media the native libraries refuse: as they are, so
            // that the page refuses them the same way.
            if (!music)
                std::fprintf(stderr, "prepare: %s does not load natively (%s); kept as it is\n",
                             entry.name.c_str(), error.c_str());
            entry.data = read_whole(path);
            others++;
        }
        entries.push_back(std::move(entry));
    }
    Mix_CloseAudio();
    SDL_Quit();

    std::string error;
    if (!webprep::write_archive(argv[2], entries, error)) {
        std::fprintf(stderr, "prepare: %s\n", error.c_str());
        return 1;
    }
    std::printf("prepare: %d pictures, %d samples, %d as they are -> %s\n", pictures, samples, others, argv[2]);
    return 0;
}
