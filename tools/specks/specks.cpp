// specks: counts the stray dark pixels of the demo's colour-keyed pictures,
// as the demo itself loads them.
//
//   specks MEDIA_DIR MASK_DIR
//
// Loads every picture with the demo's own loader (lataas_kuvat: IMG_Load,
// SDL_DisplayFormat, the black colour key) in MEDIA_DIR, on a headless
// 640x480 32-bit display. For each picture that got a colour key, reads
// MASK_DIR/<file>.pgm, the drawing's silhouette as its generator painted it
// (a binary PGM, non-zero where the picture is drawn), and counts the pixels
// that are not the key word, are dark (every channel below 32) and lie more
// than 2 pixels (Euclidean) from the silhouette: each would show as a black
// speck over what the picture is drawn on. Prints one line per picture;
// exits 0 when every count is 0, 1 otherwise, 2 when something could not be
// read.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <SDL.h>

#include "runtime/globals.h"
#include "runtime/runtime.h"

namespace {

const int reach = 2;
const int dark_below = 32;

struct Mask {
    int w = 0, h = 0;
    std::vector<unsigned char> on;
};

bool read_pgm(const std::string &path, Mask &mask)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int top = 0;
    if (!(in >> magic >> mask.w >> mask.h >> top) || magic != "P5" || top != 255 || mask.w <= 0 || mask.h <= 0)
        return false;
    in.get();  // the one whitespace byte before the pixels
    mask.on.resize((size_t)mask.w * mask.h);
    in.read(reinterpret_cast<char *>(mask.on.data()), (std::streamsize)mask.on.size());
    return (size_t)in.gcount() == mask.on.size();
}

// Pixels within `reach` of the silhouette.
std::vector<unsigned char> near(const Mask &mask)
{
    std::vector<unsigned char> out(mask.on.size(), 0);
    for (int y = 0; y < mask.h; y++) {
        for (int x = 0; x < mask.w; x++) {
            if (!mask.on[(size_t)y * mask.w + x])
                continue;
            for (int dy = -reach; dy <= reach; dy++) {
                for (int dx = -reach; dx <= reach; dx++) {
                    int nx = x + dx, ny = y + dy;
                    if (dx * dx + dy * dy <= reach * reach && nx >= 0 && ny >= 0 && nx < mask.w && ny < mask.h)
                        out[(size_t)ny * mask.w + nx] = 1;
                }
            }
        }
    }
    return out;
}

int channel(Uint32 word, Uint32 mask, Uint8 shift, Uint8 loss)
{
    return (int)(((word & mask) >> shift) << loss);
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: specks MEDIA_DIR MASK_DIR\n");
        return 2;
    }
    // Read after the loader has moved into the media folder.
    std::string masks = std::filesystem::absolute(argv[2]).string();
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (SDL_Init(SDL_INIT_VIDEO) != 0 || SDL_SetVideoMode(640, 480, 32, SDL_HWSURFACE | SDL_DOUBLEBUF) == NULL) {
        std::fprintf(stderr, "specks: no headless display: %s\n", SDL_GetError());
        return 2;
    }
    if (chdir(argv[1]) != 0) {
        std::fprintf(stderr, "specks: cannot enter %s\n", argv[1]);
        return 2;
    }
    lataas_kuvat();

    int status = 0, keyed = 0;
    for (int slot = 0; slot < 12; slot++) {
        SDL_Surface *picture = kuvat[slot];
        const std::string &file = ladattavat_kuvat[slot];
        if (picture == NULL) {
            std::printf("%-16s not loaded\n", file.c_str());
            status = 2;
            continue;
        }
        if (!(picture->flags & SDL_SRCCOLORKEY))
            continue;
        keyed++;
        Mask mask;
        if (!read_pgm(masks + "/" + file + ".pgm", mask) || mask.w != picture->w || mask.h != picture->h) {
            std::printf("%-16s no silhouette of its size in %s\n", file.c_str(), masks.c_str());
            status = 2;
            continue;
        }
        std::vector<unsigned char> close = near(mask);
        const SDL_PixelFormat *f = picture->format;
        Uint32 key = f->colorkey;
        long stray = 0, keyed_out = 0, drawn = 0;
        SDL_LockSurface(picture);
        for (int y = 0; y < picture->h; y++) {
            const Uint32 *row = (const Uint32 *)((const Uint8 *)picture->pixels + y * picture->pitch);
            for (int x = 0; x < picture->w; x++) {
                Uint32 word = row[x];
                if (word == key) {
                    keyed_out++;
                    continue;
                }
                drawn++;
                bool dark = channel(word, f->Rmask, f->Rshift, f->Rloss) < dark_below &&
                            channel(word, f->Gmask, f->Gshift, f->Gloss) < dark_below &&
                            channel(word, f->Bmask, f->Bshift, f->Bloss) < dark_below;
                if (dark && !close[(size_t)y * picture->w + x])
                    stray++;
            }
        }
        SDL_UnlockSurface(picture);
        std::printf("%-16s %ld stray dark pixels (%ld drawn, %ld keyed out, key word 0x%08x)\n", file.c_str(), stray,
                    drawn, keyed_out, (unsigned)key);
        if (stray > 0 && status == 0)
            status = 1;
    }
    if (keyed == 0) {
        std::printf("no picture has a colour key\n");
        status = 2;
    }
    release_pics();
    SDL_Quit();
    return status;
}
