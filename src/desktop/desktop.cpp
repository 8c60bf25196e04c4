// The desktop build's start-up pieces: the window's name and icon, the quiet
// libraries, and the advice for a demo started outside its media folder.
#include "desktop/desktop.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <system_error>

#include <SDL.h>
#include <SDL_image.h>

#include "desktop/icon.h"

namespace fs = std::filesystem;

// Where the installed tree puts the launcher and the media, relative to the
// folder of the installed demo; set by the install rules.
#ifndef LUMOVA_DEMO_TO_LAUNCHER
#error "LUMOVA_DEMO_TO_LAUNCHER must name the launcher relative to the installed demo"
#endif
#ifndef LUMOVA_DEMO_TO_MEDIA
#error "LUMOVA_DEMO_TO_MEDIA must name the media folder relative to the installed demo"
#endif

namespace {

// The libraries' own types for their message handlers.
typedef void (*AlsaHandler)(const char *file, int line, const char *function, int error, const char *format, ...);
typedef int (*AlsaSetter)(AlsaHandler handler);
typedef void (*WaylandHandler)(const char *format, va_list arguments);
typedef void (*WaylandSetter)(WaylandHandler handler);

void ignore_alsa(const char *, int, const char *, int, const char *, ...) {}
void ignore_wayland(const char *, va_list) {}

// The function `name` of the library `soname`, loaded now, or null when the
// library is not there (then SDL cannot use it either). SDL loads it later
// by the same name and so shares what is set here; it stays loaded, as SDL
// keeps it too.
template <typename Function>
Function library_function(const char *soname, const char *name)
{
    Function function = NULL;
    void *library = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    void *symbol = library == NULL ? NULL : dlsym(library, name);
    static_assert(sizeof function == sizeof symbol, "a function's address fits in a data pointer");
    std::memcpy(&function, &symbol, sizeof function);
    return function;
}

}  // namespace

void quiet_libraries()
{
    static bool done = false;
    const char *debug = std::getenv("LUMOVA_DEBUG");
    if (done || (debug != NULL && *debug != '\0' && *debug != '0'))
        return;
    done = true;
    // ALSA's complaints when there is no sound card (eight lines on a machine
    // without one); the demo then says once that it plays silent.
    if (AlsaSetter set = library_function<AlsaSetter>("libasound.so.2", "snd_lib_error_set_handler"))
        set(ignore_alsa);
    // Wayland's "XDG_RUNTIME_DIR is invalid or not set" when SDL tries it in
    // a session without one; the demo says itself when there is no display.
    if (WaylandSetter set = library_function<WaylandSetter>("libwayland-client.so.0", "wl_log_set_handler_client"))
        set(ignore_wayland);
}

void name_window()
{
    // The class ties the window to the desktop entry (StartupWMClass); SDL
    // reads it from here when it opens the display, and a class the user
    // chose stays.
    setenv("SDL_VIDEO_X11_WMCLASS", "lumova", 0);
    SDL_WM_SetCaption("Lumova", "Lumova");
    SDL_Surface *icon = IMG_Load_RW(SDL_RWFromConstMem(lumova_icon_png, lumova_icon_png_size), 1);
    if (icon != NULL) {
        // SDL keeps a copy of its own.
        SDL_WM_SetIcon(icon, NULL);
        SDL_FreeSurface(icon);
    }
}

std::string media_folder_advice()
{
    const std::string elsewhere = "this is not the demo's media folder: ";
    const std::string general = elsewhere + "start the demo in the folder that holds its pictures and sounds";
    std::error_code error;
    fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (error)
        return general;
    fs::path here = self.parent_path();
    fs::path now = fs::current_path(error);
    auto is_now = [&](const fs::path &folder) {
        std::error_code e;
        return !now.empty() && fs::equivalent(folder, now, e);
    };

    // Installed: the launcher starts the demo in the installed media folder.
    fs::path launcher = (here / LUMOVA_DEMO_TO_LAUNCHER).lexically_normal();
    fs::path installed_media = (here / LUMOVA_DEMO_TO_MEDIA).lexically_normal();
    if (fs::is_regular_file(launcher, error) && fs::is_directory(installed_media, error)) {
        if (is_now(installed_media))
            return "the installed media folder has lost its pictures: install the demo again";
        return elsewhere + "play it with its launcher, " + launcher.string() + ", which starts it in " +
               installed_media.string();
    }

    // A checkout: the media folder beside play.sh, in a folder above the
    // build.
    for (fs::path up = here; !up.empty(); up = up.parent_path()) {
        fs::path media = up / "media";
        fs::path play = up / "play.sh";
        if (fs::is_regular_file(play, error) && fs::is_directory(media, error)) {
            if (is_now(media))
                return "the checkout's media folder has lost its pictures: restore them with git checkout -- " +
                       media.string();
            return elsewhere + "start it in the checkout's media folder (cd " + media.string() + " && " +
                   self.lexically_relative(media).string() + "), or play it with " + play.string();
        }
        if (up == up.parent_path())
            break;
    }
    return general;
}
