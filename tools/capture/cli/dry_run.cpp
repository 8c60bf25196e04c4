/*
 * Plays the demo once on a session that drops every frame, with standard output discarded and
 * standard error held in a temporary file, then turns the scene starts that session recorded into
 * spans. check_scene_times runs that play only when some --at item names a scene slot. It then
 * lists the slots that played for its error text, and refuses an item whose slot never played or
 * whose offset reaches its span's length. After the play the sounds are released and the demo
 * reset, so the run that follows starts from the demo's initial state.
 */
#include "dry_run.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iostream>

#include "outputs/staging.h"
#include "playback/timeline.h"
#include "runtime/globals.h"
#include "runtime/runtime.h"

namespace capture {

namespace {

// Sends a standard stream elsewhere for the life of the object.
class Redirect {
public:
    Redirect(int fd, int to) : fd_(fd)
    {
        // Both the C++ and the C buffers are emptied before the descriptor changes, so text
        // written earlier still reaches the old target.
        std::cout.flush();
        std::fflush(nullptr);
        // The original descriptor is kept so the destructor can put it back; a negative to leaves
        // the stream where it is.
        saved_ = dup(fd);
        if (to >= 0)
            dup2(to, fd);
    }
    ~Redirect()
    {
        // A second flush sends whatever the demo left in the buffers to the redirected target
        // before the original is restored.
        std::cout.flush();
        std::fflush(nullptr);
        if (saved_ >= 0) {
            dup2(saved_, fd_);
            close(saved_);
        }
    }
    // A copy would restore and close the same saved descriptor twice.
    Redirect(const Redirect &) = delete;
    Redirect &operator=(const Redirect &) = delete;

private:
    int fd_, saved_;
};

// Plays the demo with no output. Its own lines are for the capture proper:
// standard output is dropped, and standard error is kept aside and shown
// only if the demo could not start.
std::vector<SceneSpan> dry_run(const Options &o)
{
    // The frame callback does nothing: only the scene starts the session records are wanted.
    Session session(o.settings, [](int, const PictureRef &) {});
    int status;
    // If tmpfile fails, standard error is not redirected (fileno is replaced by -1) and nothing is
    // replayed on failure.
    FILE *said = std::tmpfile();
    {
        // If /dev/null cannot be opened, quiet is -1 and standard output stays where it was.
        int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
        Redirect out(1, quiet);
        Redirect err(2, said != nullptr ? fileno(said) : -1);
        status = play_demo(session);
        // Descriptor 1 already holds its own copy after dup2, so closing quiet here does not undo
        // the redirection.
        if (quiet >= 0)
            close(quiet);
    }
    // The capture proper loads the sounds again.
    release_sounds();
    demo_reset();
    stop_if_asked();
    if (status != 0) {
        // Only on failure is the held standard error copied to the real one, in blocks of 4096
        // bytes, before fail is called.
        if (said != nullptr) {
            std::rewind(said);
            char buffer[4096];
            size_t got;
            while ((got = std::fread(buffer, 1, sizeof buffer, said)) > 0)
                std::fwrite(buffer, 1, got, stderr);
        }
        fail("the dry run of the demo, to find when its scenes play, did not finish");
    }
    if (said != nullptr)
        std::fclose(said);
    return scene_spans(session);
}

}  // namespace

std::vector<SceneSpan> scene_spans(const Session &session)
{
    std::vector<SceneSpan> spans;
    const std::vector<SceneStart> &scenes = session.scenes();
    for (size_t i = 0; i < scenes.size(); i++) {
        // The clock base is scaled by 1000 in 64 bits: a scene starting at 3001 gives start_us
        // 3001000.
        std::uint64_t start = (std::uint64_t)scenes[i].clock_base * 1000;
        std::uint64_t end =
            i + 1 < scenes.size() ? (std::uint64_t)scenes[i + 1].clock_base * 1000 : session.settings().length_us;
        // std::max keeps a span from running backwards; a last scene whose start lies past
        // length_us gets length 0.
        spans.push_back({scenes[i].slot, start, std::max(start, end)});
    }
    return spans;
}

std::vector<SceneSpan> check_scene_times(const Options &o)
{
    // Items with a negative slot are times from the start, already checked against the length when
    // read.
    bool any = false;
    for (const AtItem &item : o.at)
        any = any || item.slot >= 0;
    if (!any)
        return {};
    std::vector<SceneSpan> spans = dry_run(o);
    std::string played;
    for (size_t i = 0; i < spans.size(); i++)
        played += (i == 0 ? "" : i + 1 == spans.size() ? " or " : ", ") + std::to_string(spans[i].slot);
    for (const AtItem &item : o.at) {
        if (item.slot < 0)
            continue;
        // If a slot played more than once, its first span is the one checked.
        auto span = std::find_if(spans.begin(), spans.end(), [&](const SceneSpan &s) { return s.slot == item.slot; });
        if (span == spans.end())
            usage_error("--at " + item.text + ": scene " + std::to_string(item.slot) +
                        " never plays; SLOT is one of the scenes that play, " + played);
        std::uint64_t length = span->end_us - span->start_us;
        // The span is half-open: a scene lasting 1.2 s accepts offsets from 0 to less than 1.2 s.
        if (item.us >= length)
            usage_error("--at " + item.text + ": scene " + std::to_string(item.slot) + " lasts " +
                        playback::time_text(length, playback::TimeUnit::s, 0) +
                        " s in this capture; SECONDS into it run from 0 to less than " +
                        playback::time_text(length, playback::TimeUnit::s, 0));
    }
    return spans;
}

}  // namespace capture
