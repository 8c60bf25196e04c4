// Surfaces, fills, colour keys, clipping and blits, the display and its flip.
//
// Everything is 32 bits a pixel in the display's format, XRGB8888, as the
// native display is; the rules for clipping, the rectangles written back and
// the colour-key test are those of the native SDL 1.2 on SDL2, and the tests
// hold this code against it.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#ifdef __wasm_simd128__
#include <wasm_simd128.h>
#endif

#include "internal.h"
#include "platform.h"

WEBSDL_BEGIN

namespace {

SDL_Surface *display = NULL;
SDL_PixelFormat display_format;
Uint8 *upload = NULL;  // the RGBA bytes a flip hands to the canvas
int cursor_shown = 1;

void set_masks(SDL_PixelFormat *f, Uint32 r, Uint32 g, Uint32 b, Uint32 a)
{
    memset(f, 0, sizeof *f);
    f->BitsPerPixel = 32;
    f->BytesPerPixel = 4;
    f->Rmask = r;
    f->Gmask = g;
    f->Bmask = b;
    f->Amask = a;
    // Shift: the lowest set bit; loss: 8 minus the number of bits.
    Uint32 masks[4] = {r, g, b, a};
    Uint8 *shifts[4] = {&f->Rshift, &f->Gshift, &f->Bshift, &f->Ashift};
    Uint8 *losses[4] = {&f->Rloss, &f->Gloss, &f->Bloss, &f->Aloss};
    for (int i = 0; i < 4; i++) {
        Uint32 m = masks[i];
        int shift = 0, bits = 0;
        if (m != 0) {
            while (!(m & 1)) {
                m >>= 1;
                shift++;
            }
            while (m & 1) {
                m >>= 1;
                bits++;
            }
        }
        *shifts[i] = (Uint8)shift;
        *losses[i] = (Uint8)(8 - bits);
    }
    f->alpha = 255;
}

bool same_format(const SDL_PixelFormat *a, const SDL_PixelFormat *b)
{
    return a->BytesPerPixel == b->BytesPerPixel && a->Rmask == b->Rmask && a->Gmask == b->Gmask &&
           a->Bmask == b->Bmask && a->Amask == b->Amask;
}

SDL_Surface *new_surface(int w, int h, Uint32 r, Uint32 g, Uint32 b, Uint32 a)
{
    // The pitch, 4 bytes a pixel, must fit SDL 1.2's 16 bits.
    if (w < 0 || h < 0 || w > 16383 || h > 16383) {
        SDL_SetError("Invalid surface size %dx%d", w, h);
        return NULL;
    }
    SDL_Surface *s = (SDL_Surface *)calloc(1, sizeof(SDL_Surface));
    SDL_PixelFormat *f = (SDL_PixelFormat *)calloc(1, sizeof(SDL_PixelFormat));
    void *pixels = calloc((size_t)w * (size_t)h + 1, 4);
    if (s == NULL || f == NULL || pixels == NULL) {
        free(s);
        free(f);
        free(pixels);
        SDL_SetError("Out of memory");
        return NULL;
    }
    set_masks(f, r, g, b, a);
    s->format = f;
    s->w = w;
    s->h = h;
    s->pitch = (Uint16)(4 * w);
    s->pixels = pixels;
    s->clip_rect.w = (Uint16)w;
    s->clip_rect.h = (Uint16)h;
    s->refcount = 1;
    return s;
}

inline Uint32 *row_of(SDL_Surface *s, int y)
{
    return (Uint32 *)((Uint8 *)s->pixels + (size_t)y * s->pitch);
}

// One channel of a word, widened to 8 bits as SDL does (low bits of a short
// channel repeat its top bits).
inline Uint8 channel(Uint32 word, Uint32 mask, Uint8 shift, Uint8 loss)
{
    if (mask == 0)
        return 0;
    Uint32 v = (word & mask) >> shift;
    v <<= loss;
    return (Uint8)(v | (v >> (8 - loss)));
}

// A rectangle as SDL2 works with it, in int, and its intersection: an empty
// one has a width or height of 0 or below.
struct Area {
    int x, y, w, h;
};

}  // namespace

// ---- surfaces ----

SDL_Surface *websdl_new_surface(int w, int h)
{
    return new_surface(w, h, 0x00ff0000, 0x0000ff00, 0x000000ff, 0);
}

SDL_Surface *SDL_CreateRGBSurface(Uint32 flags, int width, int height, int depth, Uint32 Rmask, Uint32 Gmask,
                                  Uint32 Bmask, Uint32 Amask)
{
    (void)flags;
    if (depth != 32) {
        SDL_SetError("Only 32-bit surfaces are supported here");
        return NULL;
    }
    SDL_Surface *s = new_surface(width, height, Rmask, Gmask, Bmask, Amask);
    if (s != NULL && Amask != 0)
        s->flags |= SDL_SRCALPHA;
    return s;
}

void SDL_FreeSurface(SDL_Surface *surface)
{
    if (surface == NULL || surface == display)
        return;
    if (--surface->refcount > 0)
        return;
    lumova_media_freed(surface->pixels);
    free(surface->pixels);
    free(surface->format);
    free(surface);
}

int SDL_LockSurface(SDL_Surface *surface)
{
    if (surface == NULL)
        return -1;
    surface->locked++;
    return 0;
}

void SDL_UnlockSurface(SDL_Surface *surface)
{
    if (surface == NULL || surface->locked == 0)
        return;
    surface->locked--;
}

Uint32 SDL_MapRGB(const SDL_PixelFormat *format, Uint8 r, Uint8 g, Uint8 b)
{
    if (format == NULL)
        return 0;
    return (Uint32)(r >> format->Rloss) << format->Rshift | (Uint32)(g >> format->Gloss) << format->Gshift |
           (Uint32)(b >> format->Bloss) << format->Bshift | format->Amask;
}

int SDL_SetColorKey(SDL_Surface *surface, Uint32 flag, Uint32 key)
{
    if (surface == NULL) {
        SDL_SetError("Parameter 'surface' is invalid");
        return -1;
    }
    if (flag & SDL_SRCCOLORKEY) {
        surface->flags |= SDL_SRCCOLORKEY;
        surface->format->colorkey = key;
    } else {
        surface->flags &= ~(Uint32)SDL_SRCCOLORKEY;
        surface->format->colorkey = 0;
    }
    // Run-length acceleration is the library's own business: the surface
    // stays plain pixels that need no lock, as natively.
    return 0;
}

SDL_Surface *SDL_DisplayFormat(SDL_Surface *surface)
{
    if (display == NULL) {
        SDL_SetError("No video mode has been set");
        return NULL;
    }
    if (surface == NULL || surface->format->BytesPerPixel != 4) {
        SDL_SetError("Only 32-bit surfaces can be converted here");
        return NULL;
    }
    SDL_Surface *copy = websdl_new_surface(surface->w, surface->h);
    if (copy == NULL)
        return NULL;
    const SDL_PixelFormat *f = surface->format;
    if (same_format(f, &display_format)) {
        // The same format: the words as they are, the unused byte included.
        for (int y = 0; y < surface->h; y++)
            memcpy(row_of(copy, y), row_of(surface, y), (size_t)surface->w * 4);
        // A picture whose words are still on their way: the copy gets them too.
        if (surface->pitch == copy->pitch)
            lumova_media_copied(surface->pixels, copy->pixels, surface->h * copy->pitch);
    } else {
        // Channel by channel; the display's unused byte is 0.
        for (int y = 0; y < surface->h; y++) {
            const Uint32 *from = row_of(surface, y);
            Uint32 *to = row_of(copy, y);
            for (int x = 0; x < surface->w; x++) {
                Uint32 word = from[x];
                to[x] = SDL_MapRGB(&display_format, channel(word, f->Rmask, f->Rshift, f->Rloss),
                                   channel(word, f->Gmask, f->Gshift, f->Gloss),
                                   channel(word, f->Bmask, f->Bshift, f->Bloss));
            }
        }
    }
    if (surface->flags & SDL_SRCCOLORKEY) {
        // The key goes through its colour, even between equal formats: its
        // unused top byte is dropped.
        Uint32 key = SDL_MapRGB(&display_format, channel(surface->format->colorkey, f->Rmask, f->Rshift, f->Rloss),
                                channel(surface->format->colorkey, f->Gmask, f->Gshift, f->Gloss),
                                channel(surface->format->colorkey, f->Bmask, f->Bshift, f->Bloss));
        SDL_SetColorKey(copy, SDL_SRCCOLORKEY, key);
    }
    return copy;
}

int SDL_FillRect(SDL_Surface *dst, SDL_Rect *dstrect, Uint32 color)
{
    if (dst == NULL) {
        SDL_SetError("Parameter 'dst' is invalid");
        return -1;
    }
    const SDL_Rect &c = dst->clip_rect;
    Area area;
    if (dstrect == NULL) {
        area = {c.x, c.y, c.w, c.h};
    } else {
        // The intersection with the clip rectangle is written back, each
        // side of an empty one cut to 0. (For a rectangle that is empty to
        // begin with the native library writes back undefined x and y; here
        // they stay.)
        Area r = {dstrect->x, dstrect->y, dstrect->w, dstrect->h};
        if (r.w <= 0 || r.h <= 0 || c.w == 0 || c.h == 0) {
            dstrect->w = 0;
            dstrect->h = 0;
            return 0;
        }
        int x0 = r.x > c.x ? r.x : c.x;
        int x1 = r.x + r.w < c.x + c.w ? r.x + r.w : c.x + c.w;
        int y0 = r.y > c.y ? r.y : c.y;
        int y1 = r.y + r.h < c.y + c.h ? r.y + r.h : c.y + c.h;
        area = {x0, y0, x1 > x0 ? x1 - x0 : 0, y1 > y0 ? y1 - y0 : 0};
        dstrect->x = (Sint16)area.x;
        dstrect->y = (Sint16)area.y;
        dstrect->w = (Uint16)area.w;
        dstrect->h = (Uint16)area.h;
    }
    if (area.w <= 0 || area.h <= 0)
        return 0;
    for (int y = area.y; y < area.y + area.h; y++) {
        Uint32 *row = row_of(dst, y) + area.x;
        for (int x = 0; x < area.w; x++)
            row[x] = color;
    }
    return 0;
}

int SDL_UpperBlit(SDL_Surface *src, SDL_Rect *srcrect, SDL_Surface *dst, SDL_Rect *dstrect)
{
    if (src == NULL || dst == NULL) {
        SDL_SetError("SDL_UpperBlit: passed a NULL surface");
        return -1;
    }
    if (src->locked || dst->locked) {
        SDL_SetError("Surfaces must not be locked during blit");
        return -1;
    }
    if (!same_format(src->format, dst->format) || src->format->BytesPerPixel != 4) {
        SDL_SetError("Blits between different formats are not supported here");
        return -1;
    }

    // The destination as SDL2 holds it: int fields, written back as 16 bits.
    Area d = {0, 0, dst->w, dst->h};
    if (dstrect != NULL)
        d = {dstrect->x, dstrect->y, dstrect->w, dstrect->h};

    int srcx, srcy, w, h;
    if (srcrect != NULL) {
        srcx = srcrect->x;
        w = srcrect->w;
        if (srcx < 0) {
            w += srcx;
            d.x -= srcx;
            srcx = 0;
        }
        if (src->w - srcx < w)
            w = src->w - srcx;
        srcy = srcrect->y;
        h = srcrect->h;
        if (srcy < 0) {
            h += srcy;
            d.y -= srcy;
            srcy = 0;
        }
        if (src->h - srcy < h)
            h = src->h - srcy;
    } else {
        srcx = srcy = 0;
        w = src->w;
        h = src->h;
    }

    // Clipped against the destination's clip rectangle: the part left of or
    // above it is cut and the position moves onto its edge.
    const SDL_Rect &c = dst->clip_rect;
    int dx = c.x - d.x;
    if (dx > 0) {
        w -= dx;
        d.x += dx;
        srcx += dx;
    }
    dx = d.x + w - c.x - c.w;
    if (dx > 0)
        w -= dx;
    int dy = c.y - d.y;
    if (dy > 0) {
        h -= dy;
        d.y += dy;
        srcy += dy;
    }
    dy = d.y + h - c.y - c.h;
    if (dy > 0)
        h -= dy;

    if (w > 0 && h > 0) {
        d.w = w;
        d.h = h;
        const bool keyed = (src->flags & SDL_SRCCOLORKEY) != 0;
        // A keyed blit skips the words equal to the key, the unused top byte
        // included, and writes the colour bits of the others only: their
        // top byte comes out 0.
        const Uint32 mask = src->format->Rmask | src->format->Gmask | src->format->Bmask;
        const Uint32 key = src->format->colorkey;
        for (int y = 0; y < h; y++) {
            const Uint32 *from = row_of(src, srcy + y) + srcx;
            Uint32 *to = row_of(dst, d.y + y) + d.x;
            if (!keyed) {
                memmove(to, from, (size_t)w * 4);
                continue;
            }
            int x = 0;
#ifdef __wasm_simd128__
            // Four words at a time: each keyed word keeps the destination's,
            // the others take the source's colour bits. It reads and writes
            // back every destination word, so only between two surfaces.
            if (src != dst) {
                const v128_t key4 = wasm_i32x4_splat((int)key);
                const v128_t mask4 = wasm_i32x4_splat((int)mask);
                for (; x + 4 <= w; x += 4) {
                    const v128_t v = wasm_v128_load(from + x);
                    const v128_t drawn = wasm_i32x4_ne(v, key4);
                    wasm_v128_store(to + x, wasm_v128_bitselect(wasm_v128_and(v, mask4), wasm_v128_load(to + x), drawn));
                }
            }
#endif
            for (; x < w; x++) {
                if (from[x] != key)
                    to[x] = from[x] & mask;
            }
        }
    } else {
        d.w = 0;
        d.h = 0;
    }
    if (dstrect != NULL) {
        dstrect->x = (Sint16)d.x;
        dstrect->y = (Sint16)d.y;
        dstrect->w = (Uint16)d.w;
        dstrect->h = (Uint16)d.h;
    }
    return 0;
}

// ---- the display ----

SDL_Surface *SDL_SetVideoMode(int width, int height, int bpp, Uint32 flags)
{
    if (bpp != 0 && bpp != 32) {
        SDL_SetError("Only a 32-bit display is supported here");
        return NULL;
    }
    if (width <= 0 || height <= 0) {
        SDL_SetError("Invalid video mode %dx%d", width, height);
        return NULL;
    }
    if (!lumova_video_open(width, height)) {
        SDL_SetError("The page has no canvas to draw on");
        return NULL;
    }
    if (display != NULL) {
        SDL_Surface *old = display;
        display = NULL;
        SDL_FreeSurface(old);
        free(upload);
    }
    display = websdl_new_surface(width, height);
    upload = (Uint8 *)calloc((size_t)width * (size_t)height, 4);
    if (display == NULL || upload == NULL) {
        SDL_SetError("Out of memory");
        return NULL;
    }
    display_format = *display->format;
    // A software display, as the native one: nothing to lock.
    display->flags = (flags & SDL_FULLSCREEN) | SDL_PREALLOC;
    return display;
}

char *SDL_VideoDriverName(char *namebuf, int maxlen)
{
    if (display == NULL || namebuf == NULL || maxlen <= 0)
        return NULL;
    snprintf(namebuf, (size_t)maxlen, "%s", "canvas");
    return namebuf;
}

int SDL_Flip(SDL_Surface *screen)
{
    if (screen == NULL || screen != display) {
        SDL_SetError("Only the display can be flipped");
        return -1;
    }
    // XRGB words (bytes B, G, R, unused in memory) to the canvas's RGBA
    // bytes, opaque; the display's rows lie end to end.
    const int w = screen->w, h = screen->h;
    const Uint32 *from = (const Uint32 *)screen->pixels;
    Uint32 *to = (Uint32 *)upload;
    const int n = w * h;
    int i = 0;
#ifdef __wasm_simd128__
    // Four pixels at a time: swap the first and third byte of each, set
    // the fourth.
    const v128_t opaque = wasm_i32x4_splat((int)0xff000000);
    for (; i + 4 <= n; i += 4) {
        v128_t v = wasm_v128_load(from + i);
        v = wasm_i8x16_shuffle(v, v, 2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15);
        wasm_v128_store(to + i, wasm_v128_or(v, opaque));
    }
#endif
    for (; i < n; i++) {
        const Uint32 word = from[i];
        to[i] = 0xff000000u | (word & 0xff00u) | ((word >> 16) & 0xffu) | (word & 0xffu) << 16;
    }
    lumova_present(upload, w, h, (double)websdl_now_us());
    websdl_flip_done();
    return 0;
}

int SDL_ShowCursor(int toggle)
{
    int was = cursor_shown;
    if (toggle >= 0) {
        cursor_shown = toggle ? 1 : 0;
        lumova_cursor(cursor_shown);
    }
    return was;
}

void websdl_video_quit(void)
{
    if (display != NULL)
        lumova_video_close();
    if (display != NULL) {
        SDL_Surface *old = display;
        display = NULL;
        SDL_FreeSurface(old);
    }
    free(upload);
    upload = NULL;
    cursor_shown = 1;
}

WEBSDL_END
