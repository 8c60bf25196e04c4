// What every other part of the web SDL builds on, and which needs none of
// them: the error text, the clock and the waits, events and the key state,
// and file streams.
//
// The clock is the page's, counted from SDL_Init; or, for test runs, the
// players' virtual clock (playback/clock.h): time moves only where the demo
// waits (the wait itself plus a fixed cost per pass) or flips (a fixed cost).
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "internal.h"
#include "platform.h"
#include "playback/clock.h"

WEBSDL_BEGIN

namespace {

char error_text[512];

bool started = false;
double start_ms = 0;

bool virtual_clock = false;
playback::VirtualClock virtual_time;
double last_yield_ms = 0;
// Every media file is in: no more asking.
bool media_in = false;

const int QUEUE = 128;
SDL_Event queue[QUEUE];
int queue_head = 0, queue_size = 0;
Uint8 keys[SDLK_LAST];

int rw_read(SDL_RWops *context, void *ptr, int size, int maxnum)
{
    if (size <= 0 || maxnum <= 0)
        return 0;
    return (int)fread(ptr, (size_t)size, (size_t)maxnum, (FILE *)context->file);
}

int rw_close(SDL_RWops *context)
{
    int status = fclose((FILE *)context->file) == 0 ? 0 : -1;
    free(context);
    return status;
}

}  // namespace

// ---- errors ----

char *SDL_GetError(void)
{
    return error_text;
}

void SDL_SetError(const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    vsnprintf(error_text, sizeof error_text, fmt, args);
    va_end(args);
}

// ---- the clock ----

void websdl_clock_start(void)
{
    if (!started) {
        started = true;
        start_ms = lumova_now_ms();
        last_yield_ms = start_ms;
    }
}

WEBSDL_EXPORT void websdl_virtual_clock(double pass_ms, double flip_ms)
{
    playback::ClockCosts costs;
    costs.pass_us = (uint64_t)(pass_ms * 1000.0 + 0.5);
    costs.flip_us = (uint64_t)(flip_ms * 1000.0 + 0.5);
    virtual_clock = true;
    virtual_time = playback::VirtualClock(costs);
}

// The virtual clock's usual costs, for the page to start it with.
WEBSDL_EXPORT double websdl_virtual_pass_ms(void)
{
    return (double)playback::ClockCosts().pass_us / 1000.0;
}

WEBSDL_EXPORT double websdl_virtual_flip_ms(void)
{
    return (double)playback::ClockCosts().flip_us / 1000.0;
}

uint64_t websdl_now_us(void)
{
    if (virtual_clock)
        return virtual_time.now_us();
    websdl_clock_start();
    double ms = lumova_now_ms() - start_ms;
    return ms > 0 ? (uint64_t)(ms * 1000.0) : 0;
}

void websdl_flip_done(void)
{
    if (virtual_clock)
        virtual_time.flip();
}

Uint32 SDL_GetTicks(void)
{
    return (Uint32)(websdl_now_us() / 1000);
}

// The media the demo may need next must be in: after each wait, which every
// pass of its loop makes, the page is asked, and in the rare case that
// something is missing the demo waits for it (the page starts a run only
// when all should arrive in time). On the virtual clock such a wait takes
// no time.
static void media_due(void)
{
    if (media_in)
        return;
    double now = (double)websdl_now_us() / 1000.0;
    int due = lumova_media_due(now);
    if (due == 2)
        media_in = true;
    else if (due == 1)
        lumova_media_wait(now);
}

void SDL_Delay(Uint32 ms)
{
    if (!virtual_clock) {
        lumova_sleep((double)ms);
        media_due();
        return;
    }
    virtual_time.wait(ms);
    // The virtual clock never waits, but the page still needs the thread
    // now and then to stay alive.
    double now = lumova_now_ms();
    if (now - last_yield_ms >= 50) {
        lumova_sleep(0);
        last_yield_ms = lumova_now_ms();
    }
    media_due();
}

// ---- events ----

void websdl_events_clear(void)
{
    queue_head = queue_size = 0;
    memset(keys, 0, sizeof keys);
}

// The page's key presses and releases, for the keys SDL 1.2 numbers by
// their character; the key state follows at once, as SDL's does when it
// pumps events.
WEBSDL_EXPORT void websdl_key(int sym, int down)
{
    if (sym <= 0 || sym >= SDLK_LAST)
        return;
    keys[sym] = down ? 1 : 0;
    if (queue_size == QUEUE)
        return;
    SDL_Event &e = queue[(queue_head + queue_size++) % QUEUE];
    memset(&e, 0, sizeof e);
    e.key.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = (SDLKey)sym;
}

// The page asks the program to end, as closing the window does.
WEBSDL_EXPORT void websdl_quit_request(void)
{
    if (queue_size == QUEUE)
        return;
    SDL_Event &e = queue[(queue_head + queue_size++) % QUEUE];
    memset(&e, 0, sizeof e);
    e.type = SDL_QUIT;
}

int SDL_PollEvent(SDL_Event *event)
{
    if (queue_size == 0)
        return 0;
    if (event != NULL) {
        *event = queue[queue_head];
        queue_head = (queue_head + 1) % QUEUE;
        queue_size--;
    }
    return 1;
}

Uint8 *SDL_GetKeyState(int *numkeys)
{
    if (numkeys != NULL)
        *numkeys = SDLK_LAST;
    return keys;
}

// ---- files ----

SDL_RWops *SDL_RWFromFile(const char *file, const char *mode)
{
    if (file == NULL || *file == '\0' || mode == NULL || *mode == '\0') {
        SDL_SetError("SDL_RWFromFile(): No file or no mode specified");
        return NULL;
    }
    FILE *f = fopen(file, mode);
    if (f == NULL) {
        SDL_SetError("Couldn't open %s", file);
        return NULL;
    }
    SDL_RWops *rw = (SDL_RWops *)calloc(1, sizeof(SDL_RWops));
    if (rw == NULL) {
        fclose(f);
        SDL_SetError("Out of memory");
        return NULL;
    }
    rw->read = rw_read;
    rw->close = rw_close;
    rw->type = 2;
    rw->file = f;
    snprintf(rw->name, sizeof rw->name, "%s", file);
    return rw;
}

bool websdl_read_u32(SDL_RWops *src, Uint32 *value)
{
    Uint8 b[4];
    if (SDL_RWread(src, b, 1, 4) != 4)
        return false;
    *value = (Uint32)b[0] | (Uint32)b[1] << 8 | (Uint32)b[2] << 16 | (Uint32)b[3] << 24;
    return true;
}

WEBSDL_END
