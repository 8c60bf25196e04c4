// The life of the demo: start-up, the main loop with its frame cadence and
// time limit, the quit check, and shut-down.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <strings.h>

#include "catalogue.h"
#include "desktop/desktop.h"
#include "globals.h"
#include "playback/facts.h"
#include "runtime.h"

Uint32 kello()
{
    return SDL_GetTicks() - temp3;
}

void tulosta_aika()
{
    std::cout << SDL_GetTicks() << "\n";
}

void tapahtumat()
{
    // One event leaves the queue per pass; only a quit request counts. With
    // the queue empty the record keeps the last event taken.
    SDL_PollEvent(&tapahtuma);
    if (tapahtuma.type == SDL_QUIT)
        paalla = 0;
    // Escape counts while it is held down at the moment of the test.
    nappi = SDL_GetKeyState(NULL);
    if (nappi[SDLK_ESCAPE])
        paalla = 0;
}

// SDL 2 falls back to a video driver that shows nothing when it finds no
// display ("offscreen"), and "dummy" shows nothing either. Gives the name of
// such a driver when the demo runs on one the user did not ask for through
// SDL_VIDEODRIVER (a comma-separated list; names match in any case); an
// empty string when the demo can be seen or was asked to run headless.
static std::string nakymaton_ajuri()
{
    char nimi[32];
    if (SDL_VideoDriverName(nimi, sizeof nimi) == NULL)
        return "";
    if (strcasecmp(nimi, "offscreen") != 0 && strcasecmp(nimi, "dummy") != 0)
        return "";
    const char *pyydetyt = std::getenv("SDL_VIDEODRIVER");
    if (pyydetyt != NULL) {
        std::string lista = pyydetyt;
        size_t alku = 0;
        while (alku <= lista.size()) {
            size_t loppu = lista.find(',', alku);
            if (loppu == std::string::npos)
                loppu = lista.size();
            if (strcasecmp(lista.substr(alku, loppu - alku).c_str(), nimi) == 0)
                return "";
            alku = loppu + 1;
        }
    }
    return nimi;
}

// Shut-down when the demo cannot play, after it has said why: the audio
// device and SDL are closed as after a run. Returns the exit status, 1.
static int lopeta_kesken()
{
    Mix_CloseAudio();
    SDL_Quit();
    return 1;
}

// True when not one picture slot holds a picture.
static bool ei_yhtaan_kuvaa()
{
    for (int i = 0; i < picture_count; i++) {
        if (kuvat[i] != NULL)
            return false;
    }
    return true;
}

// False, with one line on standard error that says what to do, when not one
// of the picture files can be opened here: the demo was started outside its
// media folder. Looked at before the video mode is set, so that no window
// opens for a run that cannot be.
static bool in_media_folder()
{
    std::string first_reason;
    for (int i = 0; i < picture_count; i++) {
        SDL_RWops *file = SDL_RWFromFile(ladattavat_kuvat[i].c_str(), "rb");
        if (file != NULL) {
            SDL_RWclose(file);
            return true;
        }
        if (i == 0)
            first_reason = ladattavat_kuvat[0] + ": " + SDL_GetError();
    }
    std::fprintf(stderr, "demo: not one of the twelve pictures is in %s (%s), so %s\n", tyokansio().c_str(),
                 first_reason.c_str(), media_folder_advice().c_str());
    return false;
}

int demo_main()
{
    paskanakki = 0;
    temp2 = 0;
    offsetx = 0;
    offsety = 0;
    paalla = 1;

    // The audio and video subsystems come up with the device and the mode.
    SDL_Init(0);
    quiet_libraries();
    // Without a sound device the demo plays silent; it says so once it is
    // sure to play.
    bool silent = Mix_OpenAudio(44100, AUDIO_S16LSB, 2, 1024) != 0;
    std::string why_silent = silent ? Mix_GetError() : "";
    if (!in_media_folder())
        return lopeta_kesken();
    name_window();
    // Full screen, unless the viewer asked for a window.
    screen = SDL_SetVideoMode(playback::frame_width, playback::frame_height, playback::frame_bits,
                              prepare_screen(SDL_HWSURFACE | SDL_DOUBLEBUF | SDL_FULLSCREEN));
    if (screen == NULL) {
        // Every scene draws into the screen: without it there is no demo.
        std::fprintf(stderr, "demo: cannot set the %dx%d %d-bit video mode: %s\n", playback::frame_width,
                     playback::frame_height, playback::frame_bits, SDL_GetError());
        return lopeta_kesken();
    }
    finish_screen();
    // SDL 1.2 handed over the new screen black; sdl12-compat leaves its
    // pixels as the allocator gave them, and the scenes draw over what is
    // there.
    SDL_FillRect(screen, NULL, 0);
    std::string ajuri = nakymaton_ajuri();
    if (!ajuri.empty()) {
        // A run nobody can see is no run: say what to do instead.
        std::fprintf(stderr,
                     "demo: there is no display to show the demo on (SDL fell back to its \"%s\" video driver,"
                     " which shows nothing): set DISPLAY or WAYLAND_DISPLAY, or set SDL_VIDEODRIVER=dummy"
                     " to run it headless on purpose\n",
                     ajuri.c_str());
        return lopeta_kesken();
    }
    if (silent)
        std::fprintf(stderr,
                     "demo: no sound device could be opened (%s), so the demo plays silent;"
                     " LUMOVA_DEBUG=1 shows the sound library's own messages\n",
                     why_silent.c_str());
    SDL_Delay(500);

    lataas_kuvat();
    if (ei_yhtaan_kuvaa()) {
        // The files are there but not one is a picture: lataas_kuvat has
        // said so.
        return lopeta_kesken();
    }
    lataas_musat();
    skene = 0;
    int kierros = 0;  // decides which passes show their frame

    // The first scene's clock starts after loading.
    temp3 = SDL_GetTicks();
    SDL_ShowCursor(0);
    Mix_VolumeMusic(25);
    Mix_FadeInMusic(metsa, -1, 2000);

    while (paalla) {
        skenet[skene]();
        tapahtumat();
        SDL_Delay(1);
        // Passes 3, 5, 7, ... show the frame: two scene calls per frame.
        if (kierros == 2) {
            SDL_Flip(screen);
            kierros = 0;
        }
        kierros++;
        // The limit is on the absolute tick count, loading included.
        if (SDL_GetTicks() > playback::length_ms) {
            tulosta_aika();
            paalla = 0;
        }
    }

    Mix_CloseAudio();
    release_pics();
    SDL_Quit();
    return 0;
}
