// The capture's outputs, as the demo plays and after: one writer per format
// asked for (writer.h), the threads that the PNG frames and the flip hashes
// share, and the progress line. Everything goes under the staging's hidden
// names.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "cli/options.h"
#include "frames.h"
#include "progress.h"
#include "recording/session.h"
#include "workers.h"
#include "writer.h"

namespace capture {

class Outputs {
public:
    // Starts the writers the options ask for, with their encoders and
    // threads.
    Outputs(const Options &options, Session &session);
    // Gives up whatever still runs: after a failure or a stop.
    ~Outputs();
    Outputs(const Outputs &) = delete;
    Outputs &operator=(const Outputs &) = delete;

    // What the session reports as the demo plays.
    void frame(int index, const PictureRef &picture);
    void flip(long number, std::uint64_t at_us, const PictureRef &picture);

    // After the demo returned at `ended_us` and the session showed its last
    // frame: finishes and writes everything; throws on a failure.
    void finish(std::uint64_t ended_us);

    long pngs_written() const { return frames_ ? frames_->written() : 0; }

private:
    void give_up();

    Progress progress_;
    std::vector<std::unique_ptr<Writer>> writers_;
    // Declared after the writers, so that on the way out its threads end
    // before the writers whose work they hold.
    std::unique_ptr<Workers> workers_;
    FramesWriter *frames_ = nullptr;
};

}  // namespace capture
