// What the demo does for a desktop around its start-up, beyond the SDL calls
// every build makes: it names its window and gives it our icon, keeps the
// libraries' own complaints off the terminal, and, when started outside its
// media folder, says how to start it right. The web build has none of this
// (the page has its own title, icon and messages): there these do nothing.
#pragma once

#include <string>

#ifdef __EMSCRIPTEN__

inline void quiet_libraries() {}
inline void name_window() {}
inline std::string media_folder_advice()
{
    return "this is not the demo's media folder: start the demo in its media folder";
}

#else

// Keeps what ALSA and Wayland's client library write on standard error,
// while SDL looks for a sound device and a display, from reaching the
// terminal: the demo says itself what matters. LUMOVA_DEBUG=1 in the
// environment lets their messages through, for finding the real cause.
void quiet_libraries();

// Caption "Lumova", window class "lumova" (unless SDL_VIDEO_X11_WMCLASS
// names another) and our icon. Called before the video mode is set, which
// takes them over; it draws nothing and writes nothing.
void name_window();

// Why no picture file is in the working directory, and what to do, fitted to
// where this program lives: installed, its launcher (or, in the installed
// media folder itself, to install it again); in a checkout, the media folder
// there and play.sh (or, in it, to restore the files); elsewhere, the
// general rule.
std::string media_folder_advice();

#endif
