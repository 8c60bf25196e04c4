// What the demo asks of the place it plays in, as the page answers it. The
// page names itself, has its own icon, scales the canvas and says what is
// wrong in its own words, so the start-up's window and screen steps do
// nothing here; and the media come checked and decoded when the site was
// built (web/prepare), so the check of a file before the loaders read it
// has nothing left to find.
#include <string>

#include "desktop/desktop.h"
#include "runtime/picture.h"

void quiet_libraries() {}

void name_window() {}

Uint32 prepare_screen(Uint32 flags)
{
    return flags;
}

void finish_screen() {}

std::string media_folder_advice()
{
    return "this is not the demo's media folder: start the demo in its media folder";
}

// This build's IMG_Load reads pictures that were decoded, after the same
// check, when the site was built.
bool picture_file_fits(const char *file, PictureFormat format, std::string &reason)
{
    (void)file;
    (void)format;
    (void)reason;
    return true;
}

// This build's mixer reads samples that were loaded, after the same check,
// when the site was built.
bool sample_file_fits(const char *file, std::string &reason)
{
    (void)file;
    (void)reason;
    return true;
}
