#include "outputs.h"

#include <algorithm>
#include <thread>

#include "flip_hashes.h"
#include "sheet.h"
#include "staging.h"
#include "timeline_file.h"
#include "video.h"
#include "wav.h"

namespace capture {

Outputs::Outputs(const Options &options, Session &session) : progress_(session.frame_count())
{
    if (!options.frames.empty() || !options.flip_hashes.empty())
        workers_ = std::make_unique<Workers>(std::max(2u, std::thread::hardware_concurrency()));

    // The video and the lossless copy take their sound from the soundtrack
    // writer, which comes after them: it mixes when the first asks.
    SoundtrackWriter *sound = nullptr;
    std::unique_ptr<SoundtrackWriter> soundtrack;
    if (!options.video.empty() || !options.lossless.empty() || !options.soundtrack.empty()) {
        soundtrack = std::make_unique<SoundtrackWriter>(options, session, progress_);
        sound = soundtrack.get();
    }
    if (!options.video.empty())
        writers_.push_back(video_writer(options, progress_, *sound));
    if (!options.lossless.empty())
        writers_.push_back(lossless_writer(options, progress_, *sound));
    if (soundtrack)
        writers_.push_back(std::move(soundtrack));

    static const std::vector<Still> no_stills;
    if (!options.frames.empty()) {
        auto frames = std::make_unique<FramesWriter>(options, session, *workers_);
        frames_ = frames.get();
        writers_.push_back(std::move(frames));
    }
    if (!options.contact_sheet.empty())
        writers_.push_back(sheet_writer(options, session, progress_));
    if (!options.timeline.empty())
        writers_.push_back(timeline_writer(options, session, frames_ ? frames_->stills() : no_stills));
    if (!options.flip_hashes.empty())
        writers_.push_back(flip_hashes_writer(options, *workers_));
}

Outputs::~Outputs()
{
    give_up();
}

void Outputs::give_up()
{
    for (auto &writer : writers_)
        writer->abandon();
    if (workers_)
        workers_->stop();
    progress_.clear();
}

void Outputs::frame(int index, const PictureRef &picture)
{
    // Once a stop is asked for nothing more is written; the demo ends at
    // its next wait.
    if (stop_signal() != 0)
        return;
    for (auto &writer : writers_)
        writer->frame(index, picture);
    progress_.frame(index);
}

void Outputs::flip(long number, std::uint64_t at_us, const PictureRef &picture)
{
    if (stop_signal() != 0)
        return;
    for (auto &writer : writers_)
        writer->flip(number, at_us, picture);
}

void Outputs::finish(std::uint64_t ended_us)
{
    progress_.step("encoding the last frames");
    for (auto &writer : writers_)
        writer->drain();
    if (workers_ && !workers_->drain()) {
        stop_if_asked();
        fail(workers_->error());
    }
    stop_if_asked();
    for (auto &writer : writers_)
        writer->write(ended_us);
    progress_.clear();
}

}  // namespace capture
