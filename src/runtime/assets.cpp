// The pictures, the music and the samples: loaded once at start-up from the
// working directory and kept for the whole run.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include <SDL_image.h>

#include "catalogue.h"
#include "globals.h"
#include "picture.h"
#include "runtime.h"

// The folder the pictures are looked for in, as an absolute path. (POSIX's
// getcwd rather than <filesystem>, whose header alone costs this unit's
// compile about half a second.)
std::string tyokansio()
{
    // The C library allocates a buffer as long as the path needs.
    char *kansio = getcwd(NULL, 0);
    if (kansio == NULL)
        return std::string("the working directory (") + std::strerror(errno) + ")";
    std::string polku = kansio;
    std::free(kansio);
    return polku;
}

void lataas_kuvat()
{
    // Each picture that did not load, with the reason, in slot order.
    std::vector<std::pair<std::string, std::string>> puuttuvat;
    for (int i = 0; i < picture_count; i++) {
        kuvat[i] = NULL;
        const PictureEntry &kuva = picture_catalogue[i];
        const char *nimi = ladattavat_kuvat[i].c_str();
        // A picture that is missing, unreadable, empty or not what the demo's
        // pictures can be leaves its slot empty; the scenes skip whatever
        // needs it.
        std::string syy;
        if (!picture_file_fits(nimi, kuva.format, syy)) {
            puuttuvat.emplace_back(nimi, syy);
            continue;
        }
        SDL_Surface *ladattu = IMG_Load(nimi);
        if (ladattu == NULL) {
            puuttuvat.emplace_back(nimi, IMG_GetError());
            continue;
        }
        kuvat[i] = display_copy(ladattu, kuva.keyed, syy);
        if (kuvat[i] == NULL)
            puuttuvat.emplace_back(nimi, syy);
    }

    std::string kansio = tyokansio();
    if ((int)puuttuvat.size() == picture_count) {
        // Not one picture: one line says so, with the first picture's
        // reason, rather than twelve. (A folder without the files is found
        // before the video mode is set.)
        std::fprintf(stderr, "demo: not one of the twelve pictures loads in %s (%s: %s)\n", kansio.c_str(),
                     puuttuvat.front().first.c_str(), puuttuvat.front().second.c_str());
        return;
    }
    for (const auto &puute : puuttuvat)
        std::fprintf(stderr, "demo: cannot load the picture %s from %s: %s\n", puute.first.c_str(), kansio.c_str(),
                     puute.second.c_str());
}

// The MP3 decoder takes any bytes as music and then plays silence, so a
// file that does not begin like MP3 (an ID3 tag or an MPEG audio frame
// header) does not count as loaded music.
static bool alkaa_kuin_mp3(const char *nimi)
{
    SDL_RWops *tiedosto = SDL_RWFromFile(nimi, "rb");
    if (tiedosto == NULL)
        return false;
    Uint8 alku[3] = {0, 0, 0};
    int luettu = SDL_RWread(tiedosto, alku, 1, 3);
    SDL_RWclose(tiedosto);
    if (luettu != 3)
        return false;
    bool id3 = alku[0] == 'I' && alku[1] == 'D' && alku[2] == '3';
    bool kehys = alku[0] == 0xff && (alku[1] & 0xe0) == 0xe0 && (alku[1] & 0x06) != 0;
    return id3 || kehys;
}

Mix_Chunk *&sample_chunk(int i)
{
    // The catalogue's order.
    static Mix_Chunk **const globals[sample_count] = {&vorsenna, &valahdys, &tajuu, &soikkeli, &lepikko};
    return *globals[i];
}

void lataas_musat()
{
    metsa = Mix_LoadMUS(music_file);
    if (metsa != NULL && !alkaa_kuin_mp3(music_file)) {
        Mix_FreeMusic(metsa);
        metsa = NULL;
    }
    if (metsa != NULL)
        std::cout << "jee\n";
    else
        std::cout << "eimetsaa\n";

    // A sample that is missing or that the mixer refuses stays silent; one
    // that the check keeps from the mixer gets a line, as a picture does.
    for (int i = 0; i < sample_count; i++) {
        const char *nimi = sample_catalogue[i].file;
        std::string syy;
        if (!sample_file_fits(nimi, syy)) {
            std::fprintf(stderr, "demo: cannot load the sample %s from %s: %s\n", nimi, tyokansio().c_str(),
                         syy.c_str());
            continue;
        }
        sample_chunk(i) = Mix_LoadWAV_RW(SDL_RWFromFile(nimi, "rb"), 1);
    }
}

void release_sounds()
{
    for (int i = 0; i < sample_count; i++) {
        if (sample_chunk(i) != NULL)
            Mix_FreeChunk(sample_chunk(i));
    }
    if (metsa != NULL)
        Mix_FreeMusic(metsa);
}

void release_pics()
{
    for (int i = 0; i < picture_count; i++) {
        if (kuvat[i] != NULL)
            SDL_FreeSurface(kuvat[i]);
    }
}
