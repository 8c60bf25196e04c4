// The capture's outputs, as the demo plays and after: the PNG frames, the
// video and the lossless copy fed frame by frame, the flip hashes; then the
// soundtrack, the videos with their sound, the contact sheet and the
// timeline. Everything goes under the staging's hidden names.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cli/options.h"
#include "progress.h"
#include "recording/session.h"
#include "timeline.h"
#include "workers.h"

namespace capture {

struct SheetMoment;

class Outputs {
public:
    // Starts the encoders and the threads the options need, and asks the
    // session for the frames of the stills into scenes.
    Outputs(const Options &options, Session &session);
    ~Outputs();
    Outputs(const Outputs &) = delete;
    Outputs &operator=(const Outputs &) = delete;

    // What the session reports as the demo plays.
    void frame(int index, const PictureRef &picture);
    void flip(long number, std::uint64_t at_us, const PictureRef &picture);

    // After the demo returned at `ended_us` and the session showed its last
    // frame: finishes and writes everything; fails the capture on an error.
    void finish(std::uint64_t ended_us);

    long pngs_written() const { return pngs_; }

private:
    void queue_png(const PictureRef &picture, std::vector<std::string> names);
    void give_up();
    void write_soundtrack_and_videos();
    void write_contact_sheet();
    void write_flip_hashes();

    const Options &options_;
    Session &session_;
    Progress progress_;
    std::unique_ptr<Workers> workers_;
    std::unique_ptr<EncoderFeed> video_, lossless_;

    std::vector<Still> stills_;
    std::multimap<int, size_t> stills_by_frame_;

    struct SheetStill {
        const SheetMoment *moment;
        int frame = -1;
        PictureRef picture;
    };
    std::vector<SheetStill> sheet_;
    std::multimap<int, size_t> sheet_by_frame_;

    struct FlipRecord {
        long number;
        std::uint64_t at_us;
        std::uint64_t hash = 0;
        bool as_before = false;  // the same picture as the flip before
    };
    std::deque<FlipRecord> flips_;
    PictureRef last_flipped_;

    long pngs_ = 0;
};

}  // namespace capture
