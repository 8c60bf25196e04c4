// capture: plays the whole demo headless on a virtual clock and writes what
// a viewer would have seen and heard, frame for frame: PNG stills, an MP4
// with the soundtrack, a lossless copy, and a contact sheet.
//
// The tool has three rooms. recording/: the demo itself runs unchanged (the
// same start-up, loop and shut-down as the program); only its clock, flips
// and sound starts are redirected to a session (seam.cpp, session.cpp).
// outputs/: a writer per format behind one interface (writer.h), written
// under temporary names that become their own only when the whole capture
// is done (staging.cpp), so a capture that fails or is stopped (Ctrl-C,
// SIGTERM) leaves nothing that looks like a result. cli/: the command line
// (options.cpp), the dry run that checks times asked for into scenes
// (dry_run.cpp), and this file.
//
// Every request is checked before the demo starts. Whatever goes wrong
// travels back here, where one policy decides what is said and the status
// (end_with below).
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>

#include "dry_run.h"
#include "options.h"
#include "outputs/outputs.h"
#include "outputs/staging.h"
#include "playback/timeline.h"
#include "recording/interrupt.h"
#include "recording/session.h"

using namespace capture;

namespace {

// Ends the process once its line is out. Not through exit(): a capture may
// end while the demo plays, with SDL's sound thread still calling into
// libraries that exit() would unload under it.
[[noreturn]] void end_now(int status)
{
    std::cout.flush();
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
}

// How a capture that does not finish ends. Whatever it had written goes
// first, so that nothing is left that looks like a result; then one line on
// standard error. A mistake in the request: status 2 (found before anything
// was written). Ctrl-C or SIGTERM: 128 + the signal; a failure that a stop
// caused (a child ended by it, a write cut short) is the stop. Any other
// failure: status 1.
[[noreturn]] void end_with(const Failure &failure)
{
    discard_partial_output();
    int signal = stop_signal();
    if (failure.kind != Failure::refused && signal != 0) {
        std::fprintf(stderr, "capture: stopped by %s; removed what it had written, no output was made\n",
                     signal_name(signal));
        end_now(128 + signal);
    }
    std::fprintf(stderr, "capture: %s\n", failure.what());
    end_now(failure.kind == Failure::refused ? 2 : 1);
}

void capture_demo(const Options &options)
{
    check_destinations(output_files(options), options.frames, options.media);
    auto started = std::chrono::steady_clock::now();

    // From here on Ctrl-C and SIGTERM stop the capture; SDL leaves a handler
    // that is already there alone, so the demo does not take them as a quit.
    std::signal(SIGPIPE, SIG_IGN);
    catch_stop_signals();
    setenv("SDL_NO_SIGNAL_HANDLERS", "1", 1);
    // The demo runs in its media folder.
    if (chdir(options.media.c_str()) != 0)
        fail("cannot enter the media folder " + options.media);

    std::vector<SceneSpan> spans = check_scene_times(options);

    start_staging(options.frames);
    Outputs *outputs = nullptr;
    Session session(options.settings, [&](int index, const PictureRef &picture) { outputs->frame(index, picture); });
    session.on_flip([&](long number, std::uint64_t at_us, const PictureRef &picture) {
        outputs->flip(number, at_us, picture);
    });
    Outputs writing(options, session);
    outputs = &writing;

    int status = play_demo(session);
    stop_if_asked();
    if (status != 0)
        fail("the demo could not start");
    std::uint64_t ended_us = session.now_us();
    session.finish();
    if (!spans.empty() && scene_spans(session) != spans)
        fail("the demo played differently in its dry run; the times asked for into its scenes cannot be trusted");

    writing.finish(ended_us);
    commit(options.frames);

    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::fprintf(stderr, "capture: %d frames at %d fps (%ld PNGs), %ld flips, demo ended at %s ms; took %.1f s\n",
                 session.frame_count(), options.settings.fps, writing.pngs_written(), session.flips(),
                 playback::time_text(ended_us, playback::TimeUnit::ms).c_str(), took);
}

}  // namespace

int main(int argc, char **argv)
{
    try {
        Options options = read_options(argc, argv);
        if (options.help) {
            std::fputs(help_text().c_str(), stdout);
            return 0;
        }
        capture_demo(options);
    } catch (const Failure &failure) {
        // The outputs' threads and encoders have ended on the way here.
        end_with(failure);
    } catch (const std::exception &error) {
        // What no part foresaw (memory, a file system call) ends the same way.
        end_with(Failure(Failure::failed, error.what()));
    }
    return 0;
}
