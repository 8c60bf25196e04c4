/*
 * Writes a progress line to standard error only when it is a terminal, at most once per 200 ms
 * unless forced, and erases it in clear().
 */
#include "progress.h"

#include <unistd.h>

#include <cstdio>

namespace capture {

Progress::Progress(int frames)
    : on_(isatty(2) == 1), frames_(frames), started_(std::chrono::steady_clock::now()), last_(started_)
{
}

void Progress::show(const std::string &text, bool always)
{
    if (!on_)
        return;
    auto now = std::chrono::steady_clock::now();
    // A frame reported 150 ms after the last update is skipped; steps and the final frame always
    // show.
    if (!always && now - last_ < std::chrono::milliseconds(200))
        return;
    last_ = now;
    double took = std::chrono::duration<double>(now - started_).count();
    // Back to the start of the line, the text, the rest of the line cleared.
    std::fprintf(stderr, "\rcapture: %s; %.1f s so far\033[K", text.c_str(), took);
    std::fflush(stderr);
    shown_ = true;
}

void Progress::frame(int index)
{
    int done = index + 1;
    char text[96];
    // For index 944 of 1890 this gives "frame 945 of 1890 (50%)"; zero frames reads as 100%.
    std::snprintf(text, sizeof text, "frame %d of %d (%d%%)", done, frames_, frames_ ? 100 * done / frames_ : 100);
    show(text, done == frames_);
}

void Progress::step(const std::string &what)
{
    show(what, true);
}

void Progress::clear()
{
    if (on_ && shown_)
        std::fputs("\r\033[K", stderr);
    shown_ = false;
}

}  // namespace capture
