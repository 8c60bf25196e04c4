/*
 * Draws a one-line progress report on standard error, redrawn at most five times a second unless a
 * call forces it. While a Progress lives and both standard output and standard error are
 * terminals, std::cout is routed through ClearFirst, so any output line first wipes the progress
 * line. The destructor restores the original buffer.
 */
#include "progress.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>

namespace capture {

// Passes everything on to the stream it stands in for, clearing the
// progress line first.
class Progress::ClearFirst : public std::streambuf {
public:
    ClearFirst(Progress &progress, std::streambuf *to) : progress_(progress), to_(to) {}

protected:
    // Called for a single character that does not fit the buffer. EOF is a flush request and needs
    // no character passed on; returning 0 rather than EOF reports success.
    int overflow(int c) override
    {
        progress_.clear();
        return c == EOF ? 0 : to_->sputc((char)c);
    }
    std::streamsize xsputn(const char *s, std::streamsize n) override
    {
        progress_.clear();
        return to_->sputn(s, n);
    }
    // Forwarded so that a flush of std::cout reaches the real terminal buffer.
    int sync() override { return to_->pubsync(); }

private:
    Progress &progress_;
    std::streambuf *to_;
};

// Drawing needs only standard error to be a terminal. Redirecting std::cout also needs standard
// output on a terminal, since only then can its lines collide with the progress line.
Progress::Progress(int frames)
    : on_(isatty(2) == 1), frames_(frames), started_(std::chrono::steady_clock::now()), last_(started_)
{
    if (on_ && isatty(1) == 1) {
        cout_ = std::cout.rdbuf();
        clear_first_ = std::make_unique<ClearFirst>(*this, cout_);
        std::cout.rdbuf(clear_first_.get());
    }
}

// Flushes through ClearFirst and puts the old buffer back before clear_first_ is destroyed, so
// std::cout never points at a freed buffer.
Progress::~Progress()
{
    if (cout_ != nullptr) {
        std::cout.flush();
        std::cout.rdbuf(cout_);
    }
}

void Progress::show(const std::string &text, bool always)
{
    if (!on_)
        return;
    auto now = std::chrono::steady_clock::now();
    // Redraws closer than 200 ms apart are skipped unless `always` is set.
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
    // With 200 frames, index 49 gives done 50 and 25%. Zero frames shows 100% instead of dividing
    // by zero.
    std::snprintf(text, sizeof text, "frame %d of %d (%d%%)", done, frames_, frames_ ? 100 * done / frames_ : 100);
    // The last frame is always drawn, so the line ends at 100% even when it falls inside the 200
    // ms pause.
    show(text, done == frames_);
}

void Progress::step(const std::string &what)
{
    show(what, true);
}

// Resetting shown_ means a second clear writes nothing to the terminal.
void Progress::clear()
{
    if (on_ && shown_)
        std::fputs("\r\033[K", stderr);
    shown_ = false;
}

}  // namespace capture
