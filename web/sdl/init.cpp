// Start-up and shut-down: the one part of the web SDL that knows all the
// others, so that none of them needs to know another's end.
#include "internal.h"

WEBSDL_BEGIN

int SDL_Init(Uint32 flags)
{
    (void)flags;
    websdl_clock_start();
    return 0;
}

void SDL_Quit(void)
{
    websdl_audio_quit();
    websdl_video_quit();
    websdl_events_clear();
}

WEBSDL_END
