// The PNG frames (--frames): every output frame, or with --at only the
// frames at the times asked for, each named by its time. They are converted
// and compressed on the shared threads and written as they come.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "cli/options.h"
#include "timeline.h"
#include "workers.h"
#include "writer.h"

namespace capture {

// frame_00042.png
std::string frame_name(int index);

class FramesWriter : public Writer {
public:
    // Asks the session for the frames of the stills into scenes.
    FramesWriter(const Options &options, Session &session, Workers &workers);

    void frame(int index, const PictureRef &picture) override;
    // The threads have written them all by now.
    void write(std::uint64_t) override {}

    // The --at items and the frames that hold them.
    const std::vector<Still> &stills() const { return stills_; }
    long written() const { return pngs_; }

private:
    void queue(const PictureRef &picture, std::vector<std::string> names);

    const Options &options_;
    Workers &workers_;
    std::vector<Still> stills_;
    std::multimap<int, size_t> stills_by_frame_;
    long pngs_ = 0;
};

}  // namespace capture
