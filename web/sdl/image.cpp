// IMG_Load: pictures decoded at build time into the display's words.
#include <stdlib.h>
#include <string.h>

#include "SDL_image.h"
#include "internal.h"
#include "platform.h"
#include "prepared.h"

WEBSDL_BEGIN

namespace {

SDL_Surface *load_prepared(SDL_RWops *src)
{
    SDL_Surface *surface = NULL;
    char magic[8];
    Uint32 version = 0, w = 0, h = 0, flags = 0, key = 0;
    if (SDL_RWread(src, magic, 1, 8) != 8 || memcmp(magic, LUMOVA_PICTURE_MAGIC, 8) != 0 ||
        !websdl_read_u32(src, &version) || version != LUMOVA_PREPARED_VERSION) {
        SDL_SetError("Unsupported image format");
    } else if (!websdl_read_u32(src, &w) || !websdl_read_u32(src, &h) || !websdl_read_u32(src, &flags) || !websdl_read_u32(src, &key) ||
               w > 16383 || h > 16383) {
        SDL_SetError("Corrupt picture header");
    } else if ((surface = websdl_new_surface((int)w, (int)h)) != NULL) {
        for (Uint32 y = 0; y < h; y++) {
            Uint8 *row = (Uint8 *)surface->pixels + (size_t)y * surface->pitch;
            if (SDL_RWread(src, row, 4, (int)w) != (int)w) {
                SDL_SetError("Picture data ends early");
                SDL_FreeSurface(surface);
                surface = NULL;
                break;
            }
            // The words are little-endian, as WebAssembly's memory is.
        }
        if (surface != NULL && (flags & SDL_SRCCOLORKEY))
            SDL_SetColorKey(surface, SDL_SRCCOLORKEY, key);
        // A picture whose words are still on their way gets them before the
        // demo first draws it; the rows read so far are zeros.
        if (surface != NULL)
            lumova_media_later(src->name, LUMOVA_PICTURE_HEAD, surface->pixels, (int)(w * h * 4));
    }
    return surface;
}

}  // namespace

SDL_Surface *IMG_Load(const char *file)
{
    SDL_RWops *src = SDL_RWFromFile(file, "rb");
    if (src == NULL)
        return NULL;
    SDL_Surface *surface = load_prepared(src);
    SDL_RWclose(src);
    return surface;
}

WEBSDL_END
