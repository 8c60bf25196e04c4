/*
 * Keeps one record per flip, with its number and virtual time, and has the shared worker threads
 * fill in each picture's hash. write() then prints one line per flip. A picture that matches the
 * one flipped before it is only marked as a repeat, so its hash is resolved in write() from the
 * line above.
 */
#include "flip_hashes.h"

#include <cstdio>
#include <cstring>
#include <deque>
#include <sstream>

#include "playback/timeline.h"
#include "staging.h"

namespace capture {

namespace {

class FlipHashesWriter : public Writer {
public:
    FlipHashesWriter(const Options &options, Workers &workers) : file_(options.flip_hashes), workers_(workers) {}

    void flip(long number, std::uint64_t at_us, const PictureRef &picture) override
    {
        flips_.push_back({number, at_us});
        // The pointer goes to a worker thread; push_back on a deque leaves earlier items in place,
        // so it stays valid as more flips arrive.
        Record *record = &flips_.back();  // a deque keeps its items in place
        PictureRef before = last_flipped_;
        last_flipped_ = picture;
        bool queued = workers_.submit([record, picture, before]() -> std::string {
            // Half the flips repeat the picture before them: comparing is
            // quicker than hashing.
            if (before && before->w == picture->w && before->h == picture->h &&
                std::memcmp(before->words.data(), picture->words.data(), picture->words.size() * 4) == 0) {
                record->as_before = true;
            } else {
                record->hash = frame_hash(*picture);
            }
            return "";
        });
        // A refused submit while stopping is ignored; otherwise the workers' stored error fails
        // the capture.
        if (!queued && stop_signal() == 0)
            fail(workers_.error());
    }

    void write(std::uint64_t) override
    {
        std::ostringstream out;
        char hash[17];
        std::uint64_t previous = 0;
        for (const Record &flip : flips_) {
            // A run of repeats carries forward the last hashed value. The first flip is never a
            // repeat, because `before` is empty then.
            std::uint64_t value = flip.as_before ? previous : flip.hash;
            previous = value;
            // 17 bytes hold the 16 hex digits and the terminator.
            std::snprintf(hash, sizeof hash, "%016llx", (unsigned long long)value);
            out << flip.number << " " << playback::time_text(flip.at_us, playback::TimeUnit::ms) << " " << hash << "\n";
        }
        std::string text = out.str();
        write_output(file_, text.data(), text.size());
    }

private:
    struct Record {
        long number;
        std::uint64_t at_us;
        std::uint64_t hash = 0;
        bool as_before = false;  // the same picture as the flip before
    };

    const std::string file_;
    Workers &workers_;
    std::deque<Record> flips_;
    PictureRef last_flipped_;
};

}  // namespace

std::unique_ptr<Writer> flip_hashes_writer(const Options &options, Workers &workers)
{
    return std::make_unique<FlipHashesWriter>(options, workers);
}

}  // namespace capture
