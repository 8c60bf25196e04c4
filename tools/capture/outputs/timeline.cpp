/*
 * Builds the timeline text, one line per fact and in a fixed order: heading, rate and clock, audio
 * and music when present, scenes, samples, stills, flips and passes, and the end time. Each line
 * is formatted by playback::timeline.
 */
#include "timeline.h"

#include <algorithm>
#include <sstream>

#include "playback/timeline.h"

namespace capture {

std::string timeline_text(const Session &session, const std::vector<Still> &stills, std::uint64_t ended_us)
{
    namespace line = playback::timeline;
    const Settings &settings = session.settings();
    std::ostringstream out;
    out << line::heading() << "\n";
    out << line::count("fps", settings.fps) << "\n";
    out << line::count("frames", session.frame_count()) << "\n";
    out << line::time("pass_ms", settings.clock.pass_us) << "\n";
    out << line::time("flip_ms", settings.clock.flip_us) << "\n";
    const AudioDevice &audio = session.audio();
    if (audio.open)
        out << line::audio(audio.frequency, audio.channels, audio.chunksize) << "\n";
    const MusicStart &music = session.music();
    if (music.started)
        out << line::music(music.at_us, music.file, music.loops, music.fade_ms, music.volume) << "\n";
    for (const SceneStart &scene : session.scenes())
        out << line::scene(scene.slot, scene.at_us, scene.clock_base) << "\n";
    for (const SampleStart &sample : session.samples())
        out << line::sample(sample.at_us, sample.name, sample.channel,
                            sample.pcm.size() / (size_t)std::max(1, audio.channels))
            << "\n";
    for (const Still &still : stills)
        out << line::still(still.frame, session.frame_time_us(still.frame), still.item, still.file) << "\n";
    out << line::count("flips", session.flips()) << "\n";
    out << line::count("passes", session.passes()) << "\n";
    out << line::time("end", ended_us) << "\n";
    return out.str();
}

}  // namespace capture
