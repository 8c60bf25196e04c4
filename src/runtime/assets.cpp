// The pictures, the music and the samples: loaded once at start-up from the
// working directory and kept for the whole run.
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <SDL_image.h>

#include "globals.h"
#include "runtime.h"

// Slots whose black pixels let the screen show through.
static bool avainnettu(int slot)
{
    return slot == 2 || slot == 3 || slot == 5 || slot == 9 || slot == 10 || slot == 11;
}

std::string tyokansio()
{
    std::error_code virhe;
    std::filesystem::path kansio = std::filesystem::current_path(virhe);
    if (virhe)
        return "the working directory (" + virhe.message() + ")";
    return kansio.string();
}

void lataas_kuvat()
{
    // Each picture that did not load, with the reason, in slot order.
    std::vector<std::pair<std::string, std::string>> puuttuvat;
    for (int i = 0; i < 12; i++) {
        kuvat[i] = NULL;
        const char *nimi = ladattavat_kuvat[i].c_str();
        // A picture that is missing, unreadable or empty leaves its slot
        // empty; the scenes skip whatever needs it.
        SDL_Surface *ladattu = IMG_Load(nimi);
        if (ladattu == NULL) {
            puuttuvat.emplace_back(nimi, IMG_GetError());
            continue;
        }
        SDL_Surface *muunnettu = NULL;
        std::string syy = "it has no pixels";
        if (ladattu->w > 0 && ladattu->h > 0) {
            muunnettu = SDL_DisplayFormat(ladattu);
            if (muunnettu == NULL)
                syy = std::string("it cannot be converted to the display's format: ") + SDL_GetError();
        }
        SDL_FreeSurface(ladattu);
        if (muunnettu != NULL && muunnettu->format->BytesPerPixel != 4) {
            // The scenes write pixel words directly: only 32-bit copies do.
            SDL_FreeSurface(muunnettu);
            muunnettu = NULL;
            syy = "it does not convert to 32 bits per pixel";
        }
        if (muunnettu == NULL) {
            puuttuvat.emplace_back(nimi, syy);
            continue;
        }
        kuvat[i] = muunnettu;
        if (avainnettu(i))
            SDL_SetColorKey(kuvat[i], SDL_SRCCOLORKEY, SDL_MapRGB(kuvat[i]->format, 0, 0, 0));
    }

    std::string kansio = tyokansio();
    if (puuttuvat.size() == 12) {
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

void lataas_musat()
{
    metsa = Mix_LoadMUS("soikkelimetsa.mp3");
    if (metsa != NULL && !alkaa_kuin_mp3("soikkelimetsa.mp3")) {
        Mix_FreeMusic(metsa);
        metsa = NULL;
    }
    if (metsa != NULL)
        std::cout << "jee\n";
    else
        std::cout << "eimetsaa\n";

    vorsenna = Mix_LoadWAV_RW(SDL_RWFromFile("vorsenna.wav", "rb"), 1);
    valahdys = Mix_LoadWAV_RW(SDL_RWFromFile("valahdys.wav", "rb"), 1);
    tajuu = Mix_LoadWAV_RW(SDL_RWFromFile("tajuu.wav", "rb"), 1);
    soikkeli = Mix_LoadWAV_RW(SDL_RWFromFile("soikkeli.wav", "rb"), 1);
    lepikko = Mix_LoadWAV_RW(SDL_RWFromFile("lepikko.wav", "rb"), 1);
}

void release_pics()
{
    for (int i = 0; i < 12; i++) {
        if (kuvat[i] != NULL)
            SDL_FreeSurface(kuvat[i]);
    }
}
