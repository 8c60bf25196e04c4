#include "globals.h"

#include "catalogue.h"

#include "scenes/scenes.h"

int offsetx;
int offsety;
int paskanakki;
SDL_Surface *kuvat[12];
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
scene_fn skenet[8] = {intro, skene1, skene2, skene3, skene4, skene5, skene6, the_end};
