/*
 * Defines the state shared across the demo. At static initialisation it snapshots the two globals
 * that start non-zero, the picture file names and the scene table. demo_reset puts every global
 * back to its start value from that snapshot and zeros, so a run can begin again from the same
 * state.
 */
#include "globals.h"

#include <cstring>

#include "catalogue.h"
#include "runtime.h"
#include "scenes/scenes.h"

int offsetx;
int offsety;
int paskanakki;
SDL_Surface *kuvat[12];
// Each name is copied from the catalogue; the static_assert below ties these twelve initialisers
// to picture_count.
std::string ladattavat_kuvat[12] = {
    picture_catalogue[0].file, picture_catalogue[1].file, picture_catalogue[2].file,  picture_catalogue[3].file,
    picture_catalogue[4].file, picture_catalogue[5].file, picture_catalogue[6].file,  picture_catalogue[7].file,
    picture_catalogue[8].file, picture_catalogue[9].file, picture_catalogue[10].file, picture_catalogue[11].file,
};
static_assert(picture_count == 12, "one file name for each picture slot");
Mix_Music *metsa;
Mix_Chunk *vorsenna;
Mix_Chunk *valahdys;
Mix_Chunk *tajuu;
Mix_Chunk *soikkeli;
Mix_Chunk *lepikko;
unsigned char tempor[16];
int tempora[4];
int temp;
int temp2;
Uint32 temp3;
int temp4;
int kekelol;
int temp666;
SDL_Event tapahtuma;
Uint8 *nappi;
int paalla;
SDL_Surface *screen;
SDL_Rect temp_alue;
signed char skene;
// The main loop calls the slot that skene names, so slot order is the play order.
scene_fn skenet[playback::scene_slots] = {intro, skene1, skene2, skene3, skene4, skene5, skene6, the_end};

namespace {

// The start values of the two globals that do not start at zero, taken as
// the program starts (this file's globals above are set up before it).
struct Alkuarvot {
    std::string kuvat[12];
    scene_fn skenet[playback::scene_slots];
};

Alkuarvot ota_alkuarvot()
{
    Alkuarvot alku;
    for (int i = 0; i < picture_count; i++)
        alku.kuvat[i] = ladattavat_kuvat[i];
    for (int i = 0; i < playback::scene_slots; i++)
        alku.skenet[i] = skenet[i];
    return alku;
}

// Globals in one unit are initialised in the order they are defined, so this copy sees the start
// values above before anything can change them.
const Alkuarvot alkuarvot = ota_alkuarvot();

}  // namespace

void demo_reset()
{
    offsetx = 0;
    offsety = 0;
    paskanakki = 0;
    for (int i = 0; i < picture_count; i++) {
        // The pointers are only cleared here; no surface is freed.
        kuvat[i] = NULL;
        ladattavat_kuvat[i] = alkuarvot.kuvat[i];
    }
    metsa = NULL;
    vorsenna = NULL;
    valahdys = NULL;
    tajuu = NULL;
    soikkeli = NULL;
    lepikko = NULL;
    std::memset(tempor, 0, sizeof tempor);
    std::memset(tempora, 0, sizeof tempora);
    temp = 0;
    temp2 = 0;
    temp3 = 0;
    temp4 = 0;
    kekelol = 0;
    temp666 = 0;
    // Cleared whole, so that a quit event left from a previous run does not end the next one:
    // tapahtumat reads the type even when the queue is empty.
    std::memset(&tapahtuma, 0, sizeof tapahtuma);
    nappi = NULL;
    paalla = 0;
    screen = NULL;
    std::memset(&temp_alue, 0, sizeof temp_alue);
    skene = 0;
    for (int i = 0; i < playback::scene_slots; i++)
        skenet[i] = alkuarvot.skenet[i];
}
