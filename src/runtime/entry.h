// The demo's entry point: all that main.cpp needs of the runtime, in a
// header of its own so that the entry point's compile reads no more than SDL's
// headers (runtime.h's <string> and SDL_mixer.h would take three times as long).
#pragma once

// The whole life of the demo: start-up, the main loop, shut-down. Returns the
// process exit status: 0 after a normal run; 1, with one line on standard
// error, when not one picture file is in the working directory (the demo was
// started outside its media folder; found before any window opens), when the
// video mode cannot be set, when it is set on a video driver that shows
// nothing and SDL_VIDEODRIVER did not ask for that driver, or when not one
// picture loads. Without a sound device it plays silent, after one line that
// says so.
int demo_main();
