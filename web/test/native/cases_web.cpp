// The cases over the web SDL, compiled natively into namespace websdl.
#include "SDL.h"
#include "SDL_image.h"

#include "cases.h"

using namespace websdl;

#define LIBRARY_NAME web_sdl
#include "cases.inc"
