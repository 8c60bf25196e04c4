#include "timeline.h"

#include <algorithm>
#include <sstream>

#include "cli/options.h"

namespace capture {

std::string timeline_text(const Session &session, const std::vector<Still> &stills, std::uint64_t ended_us)
{
    const Settings &settings = session.settings();
    std::ostringstream out;
    out << "# what the capture saw, in virtual milliseconds from tick 0\n";
    out << "fps " << settings.fps << "\n";
    out << "frames " << session.frame_count() << "\n";
    out << "pass_ms " << ms_text(settings.pass_us) << "\n";
    out << "flip_ms " << ms_text(settings.flip_us) << "\n";
    const AudioDevice &audio = session.audio();
    if (audio.open)
        out << "audio " << audio.frequency << " " << audio.channels << " " << audio.chunksize << "\n";
    const MusicStart &music = session.music();
    if (music.started)
        out << "music " << ms_text(music.at_us) << " " << music.file << " loops " << music.loops << " fade "
            << music.fade_ms << " volume " << music.volume << "\n";
    for (const SceneStart &scene : session.scenes())
        out << "scene " << scene.slot << " " << ms_text(scene.at_us) << " clock " << scene.clock_base << "\n";
    for (const SampleStart &sample : session.samples())
        out << "sample " << ms_text(sample.at_us) << " " << sample.name << " channel " << sample.channel
            << " frames " << sample.pcm.size() / (size_t)std::max(1, audio.channels) << "\n";
    for (const Still &still : stills)
        out << "still " << still.frame << " " << ms_text(session.frame_time_us(still.frame)) << " " << still.item
            << " " << still.file << "\n";
    out << "flips " << session.flips() << "\n";
    out << "passes " << session.passes() << "\n";
    out << "end " << ms_text(ended_us) << "\n";
    return out.str();
}

}  // namespace capture
