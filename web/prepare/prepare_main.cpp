// prepare: the demo's media folder as the web build's data archive. The
// pictures of the demo's catalogue are checked and decoded by SDL_image and
// converted to the display's format, its samples are loaded by SDL_mixer in
// the demo's sound format, both exactly as the native demo gets them; the
// music goes as it is (the page decodes it).
//
//   prepare MEDIA_DIR ARCHIVE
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

    // The demo's own media, by the catalogue: the pictures, the samples, the
    // music. A file that is not there is left out, as it is missing for the
    // native demo too.
    struct Wanted {
        const char *name;
        enum { picture, sample, music } kind;
        PictureFormat format;
    };
    std::vector<Wanted> wanted;
    for (const PictureEntry &p : picture_catalogue)
        wanted.push_back({p.file, Wanted::picture, p.format});
    for (const SampleEntry &s : sample_catalogue)
        wanted.push_back({s.file, Wanted::sample, PictureFormat::gif});
    wanted.push_back({music_file, Wanted::music, PictureFormat::gif});

    std::error_code listing;
    if (!fs::is_directory(media, listing)) {
        std::fprintf(stderr, "prepare: cannot read %s: %s\n", media.c_str(),
                     listing ? listing.message().c_str() : "not a folder");
        return 1;
    }

    std::vector<webprep::ArchiveEntry> entries;
    int pictures = 0, samples = 0, others = 0;
    for (const Wanted &w : wanted) {
        const fs::path path = media / w.name;
        std::error_code missing;
        if (!fs::is_regular_file(path, missing))
            continue;
        webprep::ArchiveEntry entry;
        entry.name = w.name;
        std::string error;
        if (w.kind == Wanted::picture && webprep::prepare_picture(path.string(), w.format, entry.data, error)) {
            pictures++;
        } else if (w.kind == Wanted::sample && webprep::prepare_sample(path.string(), entry.data, error)) {
            samples++;
        } else {
            // Music, and media the native demo refuses: as they are, so
            // that the page refuses them the same way.
            if (w.kind != Wanted::music)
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
