// The desktop build's start-up pieces: the window's name and icon, the quiet
// libraries, the scaling and the window the viewer asked for, and the advice
// for a demo started outside its media folder.
#include "desktop/desktop.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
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

// The function `name` in the library behind `library` (a dlopen handle), or
// null.
template <typename Function>
Function function_in(void *library, const char *name)
{
    Function function = NULL;
    void *symbol = library == NULL ? NULL : dlsym(library, name);
    static_assert(sizeof function == sizeof symbol, "a function's address fits in a data pointer");
    std::memcpy(&function, &symbol, sizeof function);
    return function;
}

// The function `name` among every library the program has loaded, or null.
template <typename Function>
Function loaded_function(const char *name)
{
    Function function = NULL;
    void *symbol = dlsym(RTLD_DEFAULT, name);
    std::memcpy(&function, &symbol, sizeof function);
    return function;
}

// The function `name` of the library `soname`, loaded now, or null when the
// library is not there (then SDL cannot use it either). SDL loads it later
// by the same name and so shares what is set here; it stays loaded, as SDL
// keeps it too.
template <typename Function>
Function library_function(const char *soname, const char *name)
{
    return function_in<Function>(dlopen(soname, RTLD_NOW | RTLD_LOCAL), name);
}

// How the frame is scaled to the screen or the window.
enum class Scaling { crisp, integer, smooth };

struct ScalingAsked {
    Scaling scaling;
    bool by_viewer;  // LUMOVA_SCALE named it; otherwise the default
};

// LUMOVA_SCALE; an unknown value is said and plays crisp.
ScalingAsked read_scaling()
{
    const char *value = std::getenv("LUMOVA_SCALE");
    if (value == NULL || *value == '\0')
        return {Scaling::crisp, false};
    if (std::strcmp(value, "crisp") == 0)
        return {Scaling::crisp, true};
    if (std::strcmp(value, "integer") == 0)
        return {Scaling::integer, true};
    if (std::strcmp(value, "smooth") == 0)
        return {Scaling::smooth, true};
    std::fprintf(stderr, "demo: LUMOVA_SCALE is \"%s\", not crisp, integer or smooth, so the frame is scaled crisp\n",
                 value);
    return {Scaling::crisp, false};
}

// What prepare_screen read, for finish_screen.
Scaling scaling_chosen = Scaling::crisp;

bool window_asked()
{
    const char *value = std::getenv("LUMOVA_WINDOW");
    return value != NULL && *value != '\0' && std::strcmp(value, "0") != 0;
}

// Room left around a window on the screen: its borders, and above and below
// its title bar and a desktop's panel.
constexpr int room_across = 32;
constexpr int room_down = 96;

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

Uint32 prepare_screen(Uint32 flags)
{
    // sdl12-compat shows the 640x480 screen through an SDL 2 renderer that
    // scales it to the window, keeping 4:3 with black bars; it reads the
    // filter when the video starts, which the mode set does. Its default is
    // linear, which blurs every edge of the frame; nearest copies a frame
    // pixel into each screen pixel, as the page and the captures show it.
    // Whole-number scaling copies too (finish_screen sets the scale). A
    // setting the user made for the library stays, unless LUMOVA_SCALE named
    // one.
    ScalingAsked asked = read_scaling();
    scaling_chosen = asked.scaling;
    setenv("SDL12COMPAT_SCALE_METHOD", asked.scaling == Scaling::smooth ? "linear" : "nearest",
           asked.by_viewer ? 1 : 0);
    if (!window_asked())
        return flags;

    // A window: the frame at a whole scale that fits the screen. The screen's
    // size is known once the video has started; sdl12-compat reads the
    // window's scale when the mode is set.
    int scale = 1;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
        const SDL_VideoInfo *info = SDL_GetVideoInfo();
        if (info != NULL)
            scale = window_scale(info->current_w, info->current_h);
    }
    setenv("SDL12COMPAT_WINDOW_SCALING", std::to_string(scale).c_str(), 0);
    return flags & ~(Uint32)SDL_FULLSCREEN;
}

void finish_screen()
{
    if (scaling_chosen != Scaling::integer)
        return;
    // SDL 1.2 has no word for whole-number scaling: ask the SDL 2 renderer
    // that sdl12-compat draws the screen with (the same library it loaded).
    typedef void *(*GetWindow)(void);
    typedef void *(*GetRenderer)(void *window);
    typedef int (*SetIntegerScale)(void *renderer, int enable);
    GetWindow get_window = loaded_function<GetWindow>("SDL12COMPAT_GetWindow");
    void *sdl2 = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_NOLOAD);
    GetRenderer get_renderer = function_in<GetRenderer>(sdl2, "SDL_GetRenderer");
    SetIntegerScale set_integer_scale = function_in<SetIntegerScale>(sdl2, "SDL_RenderSetIntegerScale");
    if (get_window == NULL || get_renderer == NULL || set_integer_scale == NULL) {
        std::fprintf(stderr, "demo: whole-number scaling needs sdl12-compat on SDL 2, which this SDL is not;"
                             " the frame is shown as this SDL shows it\n");
    } else if (void *window = get_window()) {
        // No renderer (a headless driver): nothing is scaled.
        if (void *renderer = get_renderer(window))
            set_integer_scale(renderer, 1);
    }
    if (sdl2 != NULL)
        dlclose(sdl2);
}

int window_scale(int screen_width, int screen_height)
{
    int across = (screen_width - room_across) / 640;
    int down = (screen_height - room_down) / 480;
    return std::max(1, std::min(across, down));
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
