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

#include "../sdl/prepared.h"
#include "prepare.h"

namespace fs = std::filesystem;

namespace {

// The moment, in milliseconds of the demo's clock, before which the demo
// never reads each file's data, from the times its scenes keep: the run
// starts its music and loads everything at 500; the intro, drawing the
// logo, lasts 2500 from then; scene 1 at least 3500; scene 2 about 2900
// until its stamps end with a sample; scene 3 1200; scene 4 4000, with a
// sample 2000 in; scene 5 allows its cut-ins only from 19000 and hands
// over at 27000. Each is taken 500 early, so that a slower start-up or a
// scene that ends a little sooner still finds its data there. The tests
// hold these against the demo: they run it with every file given to it
// no sooner than this, and every frame must stay the native one.
struct Need {
    const char *file;
    std::uint32_t ms;
};
const Need needs[] = {
    {"lumovalogo.gif", 0},       // the intro, from the first frame
    {"soikkelimetsa.mp3", 500},  // the music's start
    {"lumova1.gif", 2500},       // scene 1, from 3000
    {"vorsenna.wav", 2500},      // the intro's end, from 3000
    {"mystikko.gif", 6000},      // scene 2, from 6500
    {"blaa.gif", 6000},
    {"valahdys.wav", 8500},      // scene 2's end, from 9400
    {"vors3.jpg", 10000},        // scene 4, from 10600
    {"tajuu.wav", 12000},        // scene 4's middle, from 12600
    {"soikkeli.wav", 14000},     // scene 4's end, from 14600
    {"lumova2.jpg", 14000},      // scene 5, from 14600
    {"metsa.jpg", 14000},
    {"lepikkorapu.jpg", 18500},  // scene 5's cut-ins, from 19000
    {"lepikko.wav", 18500},
    {"the_end.jpg", 26500},      // the end title, from 27000
    {"lumova.jpg", 26500},
    {"blood.png", 26500},
    {"lumova3.jpg", 31500},      // never drawn
};

// A file the table does not name is needed from the start.
std::uint32_t need_ms(const std::string &file)
{
    for (const Need &n : needs) {
        if (file == n.file)
            return n.ms;
    }
    return 0;
}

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

    std::vector<webprep::MediaFile> files;
    int pictures = 0, samples = 0, others = 0;
    for (const Wanted &w : wanted) {
        const fs::path path = media / w.name;
        std::error_code missing;
        if (!fs::is_regular_file(path, missing))
            continue;
        webprep::MediaFile file;
        file.name = w.name;
        file.need_ms = need_ms(w.name);
        std::string error;
        if (w.kind == Wanted::picture && webprep::prepare_picture(path.string(), w.format, file.data, error)) {
            file.kind = webprep::Kind::picture;
            file.head = LUMOVA_PICTURE_HEAD;
            pictures++;
        } else if (w.kind == Wanted::sample && webprep::prepare_sample(path.string(), file.data, error)) {
            file.kind = webprep::Kind::sample;
            file.head = LUMOVA_SAMPLE_HEAD;
            samples++;
        } else {
            // Music, and media the native demo refuses: as they are, so
            // that the page refuses them the same way; those are read
            // whole at start-up.
            if (w.kind != Wanted::music) {
                std::fprintf(stderr, "prepare: %s does not load natively (%s); kept as it is\n",
                             file.name.c_str(), error.c_str());
                file.need_ms = 0;
            } else {
                // The demo looks at the music's first bytes before it plays it.
                file.kind = webprep::Kind::music;
                file.head = 10;
            }
            file.data = read_whole(path);
            others++;
        }
        files.push_back(std::move(file));
    }
    Mix_CloseAudio();
    SDL_Quit();

    webprep::MusicDecoding decoding;
    std::uint32_t music_frames = 0;
    for (const webprep::MediaFile &f : files) {
        if (f.kind == webprep::Kind::music) {
            for (const webprep::Mp3Frame &frame : webprep::mp3_frames(f.data))
                music_frames += frame.samples;
        }
    }
    const std::vector<webprep::Piece> pieces = webprep::schedule(files, decoding);
    std::string error;
    if (!webprep::write_archive(argv[2], pieces, decoding, music_frames, error)) {
        std::fprintf(stderr, "prepare: %s\n", error.c_str());
        return 1;
    }
    std::printf("prepare: %d pictures, %d samples, %d as they are, in %zu pieces -> %s\n", pictures, samples, others,
                pieces.size(), argv[2]);
    return 0;
}
