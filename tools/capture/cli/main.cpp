// capture: plays the whole demo headless on a virtual clock and writes what
// a viewer would have seen and heard, frame for frame: PNG stills, an MP4
// with the soundtrack, a lossless copy, and a contact sheet.
//
// The demo itself runs unchanged (the same start-up, loop and shut-down as
// the program); only its clock, flips and sound starts are redirected
// (seam.cpp, session.cpp).
//
// Every request is checked before the demo starts: the options
// (options.cpp), the folders the outputs go to (staging.cpp) and the times
// asked for with --at (dry_run.cpp). The outputs (outputs.cpp) are written
// under temporary names and get their own names only when the whole capture
// is done, so a capture that fails or is stopped (Ctrl-C, SIGTERM) leaves
// nothing that looks like a result.
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "dry_run.h"
#include "options.h"
#include "outputs/outputs.h"
#include "outputs/staging.h"
#include "playback/timeline.h"
#include "recording/interrupt.h"
#include "recording/session.h"

using namespace capture;

int main(int argc, char **argv)
{
    Options options = read_options(argc, argv);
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
    return 0;
}
