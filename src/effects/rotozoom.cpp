// The rotate-and-zoom effect.
//
// Every screen pixel takes the nearest picture pixel seen through a rotation
// and a uniform zoom about the centres of the screen and of the picture. The
// source position (u, v) is 8.8 fixed point: one screen pixel to the right
// moves it by (du, dv), one screen row down by (-dv, du). Row starts are set
// up from the screen's centre with halvings that round toward zero, and each
// row start is stepped before its row is drawn, so row 0 already has one row
// step in it; screen pixel (320, 239) thus samples the picture's centre.
//
// The pixels are exactly those of a walk that tests and copies pixel after
// pixel. Two things make it fast:
// - u and v are linear along a row, so the columns whose source position
//   lies in the picture form one span, found once per row by division.
//   Outside it the row is cleared (or left) in one go; inside it no pixel
//   needs a test.
// - Without any turn, rows that read the same picture row are equal: such a
//   row copies the row above it.
// A span is copied pixel by pixel, or, where the CPU has AVX2, 8 pixels at a
// time: their byte offsets in the picture worked out side by side and their
// words gathered, the last few pixels one by one (rotozoom_avx2.cpp).
#include "effects.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "effects/rotozoom_avx2.h"
#include "runtime/globals.h"

namespace {

// Whether the double truncates to a value of int.
bool mahtuu_inttiin(double x)
{
    return x > -2147483649.0 && x < 2147483648.0;
}

// n / d rounded down and up.
int64_t alas(int64_t n, int64_t d)
{
    int64_t q = n / d;
    if (n % d != 0 && ((n % d < 0) != (d < 0)))
        q--;
    return q;
}

int64_t ylos(int64_t n, int64_t d)
{
    int64_t q = n / d;
    if (n % d != 0 && ((n % d < 0) == (d < 0)))
        q++;
    return q;
}

// Narrows the column span [lo, hi) to the columns x at which the source
// coordinate s + x * d lies within 0 .. max.
void rajaa(int64_t s, int64_t d, int64_t max, int64_t &lo, int64_t &hi)
{
    int64_t eka, vika;  // first and last column inside
    if (d == 0) {
        if (s >= 0 && s <= max)
            return;
        eka = 0;
        vika = -1;
    } else if (d > 0) {
        eka = ylos(-s, d);
        vika = alas(max - s, d);
    } else {
        eka = ylos(max - s, d);
        vika = alas(-s, d);
    }
    if (eka > lo)
        lo = eka;
    if (vika + 1 < hi)
        hi = vika + 1;
}

void nollaa(Uint32 *rivi, int64_t alku, int64_t loppu)
{
    if (loppu > alku)
        std::memset(rivi + alku, 0, (size_t)(loppu - alku) * 4);
}

// The picture being read and its pitch.
struct Lahde {
    const Uint8 *pikselit;
    size_t pitch;
};

// A way of copying a span: n pixels, pixel i from the picture at
// ((u + i du) >> 8, (v + i dv) >> 8).
typedef void (*Kopio)(Uint32 *kohde, Lahde lahde, uint32_t u, uint32_t v, uint32_t du, uint32_t dv, int64_t n);

// Pixel by pixel. Inside the span every position lies within the picture,
// so the coordinates fit in 32 bits; the wrapping unsigned step only matters
// past the span's last pixel, where it is not used.
void yksitellen(Uint32 *kohde, Lahde lahde, uint32_t u, uint32_t v, uint32_t du, uint32_t dv, int64_t n)
{
    for (; n > 0; n--, kohde++, u += du, v += dv)
        *kohde = *(const Uint32 *)(lahde.pikselit + (size_t)(v >> 8) * lahde.pitch + 4 * (size_t)(u >> 8));
}

#ifdef ROTOZOOM_AVX2
// The same, 8 pixels at a time with AVX2 as long as 8 are left, the last few
// one by one. The offsets must fit an int.
void keraten(Uint32 *kohde, Lahde lahde, uint32_t u, uint32_t v, uint32_t du, uint32_t dv, int64_t n)
{
    const int64_t k = rotozoom_gather8(kohde, lahde.pikselit, lahde.pitch, u, v, du, dv, n);
    yksitellen(kohde + k, lahde, u + (uint32_t)k * du, v + (uint32_t)k * dv, du, dv, n - k);
}

bool avx2_saatavilla()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}
#endif

}  // namespace

#ifdef ROTOZOOM_AVX2
bool rotozoom_avx2 = avx2_saatavilla();
#else
bool rotozoom_avx2 = false;
#endif

bool rotozoom_steps(float zoom, float angle, int *du, int *dv)
{
    // 1.57 stands for a quarter turn: du comes out close to 256 cos(angle)
    // / zoom and dv close to -256 sin(angle) / zoom, but these are the values.
    const double a = (double)angle + 1.57;
    const double u_askel = std::sin(a) * 256.0 / (double)zoom;
    const double v_askel = std::cos(a) * 256.0 / (double)zoom;
    if (!mahtuu_inttiin(u_askel) || !mahtuu_inttiin(v_askel))
        return false;
    *du = (int)u_askel;
    *dv = (int)v_askel;
    return true;
}

void rotozoom(SDL_Surface *picture, float zoom, float angle, int clear)
{
    if (picture == NULL || screen == NULL)
        return;
    if (picture->format->BytesPerPixel != 4 || screen->format->BytesPerPixel != 4)
        return;
    if (SDL_LockSurface(screen) != 0)
        return;
    // A picture held in video memory must be locked to be read.
    bool kuva_lukittu = false;
    if (picture != screen && SDL_MUSTLOCK(picture)) {
        if (SDL_LockSurface(picture) != 0) {
            SDL_UnlockSurface(screen);
            return;
        }
        kuva_lukittu = true;
    }
    if (screen->pixels == NULL || picture->pixels == NULL) {
        if (kuva_lukittu)
            SDL_UnlockSurface(picture);
        SDL_UnlockSurface(screen);
        return;
    }

    const int64_t W = screen->w, H = screen->h;
    const int64_t w = picture->w, h = picture->h;
    Uint8 *kohde = (Uint8 *)screen->pixels;
    const size_t kohde_pitch = screen->pitch;
    const Lahde lahde = {(const Uint8 *)picture->pixels, picture->pitch};

    int du = 0, dv = 0;
    if (!rotozoom_steps(zoom, angle, &du, &dv) || w <= 0 || h <= 0) {
        // No source position has a value: every pixel lies outside.
        if (clear)
            for (int64_t y = 0; y < H; y++)
                nollaa((Uint32 *)(kohde + (size_t)y * kohde_pitch), 0, W);
    } else {
        // 64-bit positions: with a tiny zoom du and dv come near the int
        // range, and the row and column sums would overflow an int. n / 2
        // rounds toward zero, as the halvings must.
        int64_t U = 128 * w - W * du / 2 - H * -(int64_t)dv / 2;
        int64_t V = 128 * h - W * dv / 2 - H * du / 2;
        const int64_t u_max = 256 * w - 1, v_max = 256 * h - 1;

        // Reading the surface being written, the pixels must go strictly
        // one by one in order, and no row is what it was when written.
        const bool sama = picture == screen;
        Kopio kopioi = yksitellen;
#ifdef ROTOZOOM_AVX2
        if (!sama && rotozoom_avx2 && h * (int64_t)lahde.pitch <= INT32_MAX)
            kopioi = keraten;
#endif
        // Without a turn: the row above, if it read the same picture row.
        const Uint32 *edellinen = NULL;
        uint32_t edellinen_rivi = 0;

        for (int64_t y = 0; y < H; y++) {
            U = U - dv;
            V = V + du;
            Uint32 *rivi = (Uint32 *)(kohde + (size_t)y * kohde_pitch);

            int64_t lo = 0, hi = W;
            rajaa(U, du, u_max, lo, hi);
            rajaa(V, dv, v_max, lo, hi);
            if (lo >= hi) {
                if (clear)
                    nollaa(rivi, 0, W);
                edellinen = NULL;
                continue;
            }
            if (clear)
                nollaa(rivi, 0, lo);
            const uint32_t u = (uint32_t)(U + lo * du);
            const uint32_t v = (uint32_t)(V + lo * dv);
            if (edellinen != NULL && (v >> 8) == edellinen_rivi)
                std::memcpy(rivi + lo, edellinen + lo, (size_t)(hi - lo) * 4);
            else
                kopioi(rivi + lo, lahde, u, v, (uint32_t)du, (uint32_t)dv, hi - lo);
            if (dv == 0 && !sama) {
                edellinen = rivi;
                edellinen_rivi = v >> 8;
            }
            if (clear)
                nollaa(rivi, hi, W);
        }
    }

    if (kuva_lukittu)
        SDL_UnlockSurface(picture);
    SDL_UnlockSurface(screen);
}
