// The dry run: the demo played once on the same virtual clock with no
// output, before the capture, to learn when each scene shows. Times asked
// for into a scene (--at SLOT:SECONDS) are checked against it before
// anything is written. The run takes about a second; the capture that
// follows is the same pass for pass.
#pragma once

#include <cstdint>
#include <vector>

#include "options.h"

namespace capture {

// When a scene slot shows on screen: from its clock base up to the next
// scene's (or the end of the capture).
struct SceneSpan {
    int slot;
    std::uint64_t start_us, end_us;
    bool operator==(const SceneSpan &o) const
    {
        return slot == o.slot && start_us == o.start_us && end_us == o.end_us;
    }
};

// The spans of the scenes a session saw.
std::vector<SceneSpan> scene_spans(const Session &session);

// Refuses (status 2, one line) an --at SLOT:SECONDS for a scene that never
// plays or past the end of its scene. Plays the dry run only when some item
// needs it, and returns its spans (empty otherwise). The demo's state is
// back at its start afterwards.
std::vector<SceneSpan> check_scene_times(const Options &options);

}  // namespace capture
