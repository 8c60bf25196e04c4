// What the demo does for a desktop around its start-up, beyond the SDL calls
// every build makes: it names its window and gives it our icon, keeps the
// libraries' own complaints off the terminal, shows the 640x480 frame the way
// the viewer asked (scaled crisp, by a whole number or smoothly; full screen
// or in a window), and, when started outside its media folder, says how to
// start it right. Declared here for the demo's start-up and defined by each
// build that plays it: desktop.cpp for a desktop; a build that plays the demo
// elsewhere gives its own definitions.
#pragma once

#include <string>

#include <SDL.h>


// Keeps what ALSA and Wayland's client library write on standard error,
// while SDL looks for a sound device and a display, from reaching the
// terminal: the demo says itself what matters. LUMOVA_DEBUG=1 in the
// environment lets their messages through, for finding the real cause.
void quiet_libraries();

// Caption "Lumova", window class "lumova" (unless SDL_VIDEO_X11_WMCLASS
// names another) and our icon. Called before the video mode is set, which
// takes them over; it draws nothing and writes nothing.
void name_window();

// The viewer's choices, read from the environment (the launcher's options set
// them; a demo started by hand gets the defaults):
//   LUMOVA_SCALE   crisp (the default): each screen pixel a copy of the
//                  nearest frame pixel, the frame as large as the screen
//                  allows at 4:3; integer: the largest whole-number scale
//                  that fits; smooth: filtered.
//   LUMOVA_WINDOW  1: a window, the frame scaled by the largest whole
//                  number that leaves room for the window's decorations;
//                  unset, empty or 0: full screen.
// Called before the video mode is set, with the demo's own flags: hands
// sdl12-compat the settings it reads when the video starts, and gives back
// the flags to set the mode with (without SDL_FULLSCREEN for a window).
Uint32 prepare_screen(Uint32 flags);

// Called once the video mode is set: what sdl12-compat's settings cannot say
// (whole-number scaling), asked of the SDL 2 renderer beneath it.
void finish_screen();

// The largest whole number the frame can be scaled by for a window on a
// screen of that size, leaving room for the window's title bar and borders
// and a desktop's panel; at least 1.
int window_scale(int screen_width, int screen_height);

// Why no picture file is in the working directory, and what to do, fitted to
// where this program lives: installed, its launcher (or, in the installed
// media folder itself, to install it again); in a checkout, the media folder
// there and play.sh (or, in it, to restore the files); elsewhere, the
// general rule.
std::string media_folder_advice();

