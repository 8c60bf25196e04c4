// The part of the SDL 1.2 API that the demo uses, for the web build.
//
// Surfaces are 32-bit words in WebAssembly memory in the display's format
// (XRGB8888: red in bits 16-23, green 8-15, blue 0-7, the top byte unused),
// as on the native display. Fills, colour keys, clipping and blits behave as
// the native SDL's do; the tests compile this same code natively and compare
// it with the real library case by case. A flip uploads the screen to the
// page's canvas once. The clock, the waits, the events and the key state come
// from the page.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "websdl_scope.h"

WEBSDL_BEGIN

typedef uint8_t Uint8;
typedef int8_t Sint8;
typedef uint16_t Uint16;
typedef int16_t Sint16;
typedef uint32_t Uint32;
typedef int32_t Sint32;

typedef struct SDL_Rect {
    Sint16 x, y;
    Uint16 w, h;
} SDL_Rect;

typedef struct SDL_Color {
    Uint8 r, g, b, unused;
} SDL_Color;

typedef struct SDL_Palette {
    int ncolors;
    SDL_Color *colors;
} SDL_Palette;

typedef struct SDL_PixelFormat {
    SDL_Palette *palette;
    Uint8 BitsPerPixel;
    Uint8 BytesPerPixel;
    Uint8 Rloss, Gloss, Bloss, Aloss;
    Uint8 Rshift, Gshift, Bshift, Ashift;
    Uint32 Rmask, Gmask, Bmask, Amask;
    Uint32 colorkey;
    Uint8 alpha;
} SDL_PixelFormat;

typedef struct SDL_Surface {
    Uint32 flags;
    SDL_PixelFormat *format;
    int w, h;
    Uint16 pitch;
    void *pixels;
    int offset;
    void *hwdata;
    SDL_Rect clip_rect;
    Uint32 unused1;
    Uint32 locked;
    void *map;
    unsigned int format_version;
    int refcount;
} SDL_Surface;

// Surface flags, with the values of SDL 1.2.
#define SDL_SWSURFACE 0x00000000
#define SDL_HWSURFACE 0x00000001
#define SDL_ASYNCBLIT 0x00000004
#define SDL_ANYFORMAT 0x10000000
#define SDL_HWPALETTE 0x20000000
#define SDL_DOUBLEBUF 0x40000000
#define SDL_FULLSCREEN 0x80000000
#define SDL_HWACCEL 0x00000100
#define SDL_SRCCOLORKEY 0x00001000
#define SDL_RLEACCELOK 0x00002000
#define SDL_RLEACCEL 0x00004000
#define SDL_SRCALPHA 0x00010000
#define SDL_PREALLOC 0x01000000

#define SDL_MUSTLOCK(surface) \
    ((surface)->offset || (((surface)->flags & (SDL_HWSURFACE | SDL_ASYNCBLIT | SDL_RLEACCEL)) != 0))

#define SDL_INIT_TIMER 0x00000001
#define SDL_INIT_AUDIO 0x00000010
#define SDL_INIT_VIDEO 0x00000020
#define SDL_INIT_EVERYTHING 0x0000FFFF

// Events: the types the page sends.
#define SDL_NOEVENT 0
#define SDL_ACTIVEEVENT 1
#define SDL_KEYDOWN 2
#define SDL_KEYUP 3
#define SDL_QUIT 12

#define SDL_PRESSED 1
#define SDL_RELEASED 0

// Key symbols: the ASCII ones keep their codes, as in SDL 1.2.
typedef enum {
    SDLK_UNKNOWN = 0,
    SDLK_BACKSPACE = 8,
    SDLK_TAB = 9,
    SDLK_RETURN = 13,
    SDLK_PAUSE = 19,
    SDLK_ESCAPE = 27,
    SDLK_SPACE = 32,
    SDLK_DELETE = 127,
    SDLK_LAST = 323
} SDLKey;

typedef struct SDL_keysym {
    Uint8 scancode;
    SDLKey sym;
    int mod;
    Uint16 unicode;
} SDL_keysym;

typedef struct SDL_KeyboardEvent {
    Uint8 type;
    Uint8 which;
    Uint8 state;
    SDL_keysym keysym;
} SDL_KeyboardEvent;

typedef struct SDL_QuitEvent {
    Uint8 type;
} SDL_QuitEvent;

typedef union SDL_Event {
    Uint8 type;
    SDL_KeyboardEvent key;
    SDL_QuitEvent quit;
    Uint8 padding[24];
} SDL_Event;

// Files as read streams.
typedef struct SDL_RWops SDL_RWops;
struct SDL_RWops {
    int (*read)(SDL_RWops *context, void *ptr, int size, int maxnum);
    int (*close)(SDL_RWops *context);
    Uint32 type;
    void *file;        // the stdio stream
    char name[64];     // the file's name as opened, for the page's sound log
};

#define SDL_RWread(ctx, ptr, size, n) (ctx)->read(ctx, ptr, size, n)
#define SDL_RWclose(ctx) (ctx)->close(ctx)

// Audio formats, for Mix_OpenAudio.
#define AUDIO_U8 0x0008
#define AUDIO_S8 0x8008
#define AUDIO_U16LSB 0x0010
#define AUDIO_S16LSB 0x8010
#define AUDIO_S16SYS AUDIO_S16LSB

int SDL_Init(Uint32 flags);
void SDL_Quit(void);
char *SDL_GetError(void);
void SDL_SetError(const char *fmt, ...);

SDL_Surface *SDL_SetVideoMode(int width, int height, int bpp, Uint32 flags);
char *SDL_VideoDriverName(char *namebuf, int maxlen);
int SDL_Flip(SDL_Surface *screen);
int SDL_ShowCursor(int toggle);

SDL_Surface *SDL_CreateRGBSurface(Uint32 flags, int width, int height, int depth, Uint32 Rmask, Uint32 Gmask,
                                  Uint32 Bmask, Uint32 Amask);
void SDL_FreeSurface(SDL_Surface *surface);
int SDL_LockSurface(SDL_Surface *surface);
void SDL_UnlockSurface(SDL_Surface *surface);
SDL_Surface *SDL_DisplayFormat(SDL_Surface *surface);
Uint32 SDL_MapRGB(const SDL_PixelFormat *format, Uint8 r, Uint8 g, Uint8 b);
int SDL_SetColorKey(SDL_Surface *surface, Uint32 flag, Uint32 key);
int SDL_FillRect(SDL_Surface *dst, SDL_Rect *dstrect, Uint32 color);
int SDL_UpperBlit(SDL_Surface *src, SDL_Rect *srcrect, SDL_Surface *dst, SDL_Rect *dstrect);
#define SDL_BlitSurface SDL_UpperBlit

Uint32 SDL_GetTicks(void);
void SDL_Delay(Uint32 ms);

int SDL_PollEvent(SDL_Event *event);
Uint8 *SDL_GetKeyState(int *numkeys);

SDL_RWops *SDL_RWFromFile(const char *file, const char *mode);

WEBSDL_END
