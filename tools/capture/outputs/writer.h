// The one interface of the capture's outputs: a writer per format (the PNG
// frames, the video, the lossless copy, the soundtrack, the contact sheet,
// the timeline, the flip hashes). Each is handed what the demo shows as it
// plays and writes its file once the demo has ended, under the staging's
// hidden name (staging.h). A writer that fails throws (failure.h); none ends
// the process.
#pragma once

#include <cstdint>

#include "recording/session.h"

namespace capture {

class Writer {
public:
    virtual ~Writer() = default;

    // As the demo plays: each output frame, in order from 0, and each flip,
    // numbered from 1, at its virtual time.
    virtual void frame(int, const PictureRef &) {}
    virtual void flip(long, std::uint64_t, const PictureRef &) {}
    // Once the demo has ended: what is still on its way out (an encoder's
    // last frames) goes.
    virtual void drain() {}
    // Then the file, the demo having returned at `ended_us`.
    virtual void write(std::uint64_t ended_us) = 0;
    // When the capture gives up: ends at once whatever still runs.
    virtual void abandon() {}
};

}  // namespace capture
