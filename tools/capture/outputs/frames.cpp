#include "frames.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "convert.h"
#include "playback/timeline.h"
#include "png.h"
#include "staging.h"

namespace fs = std::filesystem;

namespace capture {

namespace {

// The PNG of an --at item is named by the time asked for.
std::string still_name(const AtItem &item)
{
    std::string at = "at_" + playback::time_text(item.us, playback::TimeUnit::s, 3) + "s.png";
    return item.slot < 0 ? at : "scene" + std::to_string(item.slot) + "_" + at;
}

// A test seam: CAPTURE_TEST_WRITE_DELAY_MS=N makes each PNG writer wait N
// milliseconds before it writes, so that a test can hold the capture to
// waiting for its slowest writer before it ends.
int write_delay_ms()
{
    const char *value = std::getenv("CAPTURE_TEST_WRITE_DELAY_MS");
    return value == nullptr ? 0 : std::atoi(value);
}

}  // namespace

std::string frame_name(int index)
{
    char name[32];
    std::snprintf(name, sizeof name, "frame_%05d.png", index);
    return name;
}

FramesWriter::FramesWriter(const Options &options, Session &session, Workers &workers)
    : options_(options), workers_(workers)
{
    for (const AtItem &item : options.at) {
        size_t i = stills_.size();
        stills_.push_back({item.text, still_name(item), -1});
        if (item.slot < 0) {
            stills_[i].frame = session.frame_at(item.us);
            stills_by_frame_.emplace(stills_[i].frame, i);
        } else {
            session.want_scene_frame(item.slot, item.us, [this, i](int index) {
                // Always found: the dry run saw the scene play this long.
                stills_[i].frame = index;
                if (index >= 0)
                    stills_by_frame_.emplace(index, i);
            });
        }
    }
}

void FramesWriter::queue(const PictureRef &picture, std::vector<std::string> names)
{
    const Geometry g = options_.geometry;
    const int level = options_.png_level;
    const fs::path folder = frames_stage(), shown = options_.frames;
    const int delay_ms = write_delay_ms();
    bool queued = workers_.submit([picture, names, g, level, folder, shown, delay_ms]() -> std::string {
        thread_local std::vector<std::uint8_t> rgb;
        to_rgb(*picture, g, rgb);
        std::vector<std::uint8_t> png = encode_png(g.width, g.height, rgb.data(), level);
        if (png.empty())
            return kCompressFailed;
        if (delay_ms > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
        for (const std::string &name : names) {
            std::string why;
            // Named as asked for: the hidden folder goes with the failure.
            if (!write_file((folder / name).string(), png, why))
                return "cannot write " + (shown / name).string() + ": " + why;
        }
        return "";
    });
    if (!queued) {
        if (stop_signal() != 0)
            return;
        fail(workers_.error());
    }
    pngs_ += (long)names.size();
}

void FramesWriter::frame(int index, const PictureRef &picture)
{
    std::vector<std::string> names;
    if (options_.at.empty())
        names.push_back(frame_name(index));
    auto range = stills_by_frame_.equal_range(index);
    for (auto it = range.first; it != range.second; ++it) {
        // Two items may name one time ("2" and "2.0"): one file.
        const std::string &name = stills_[it->second].file;
        if (std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    }
    if (!names.empty())
        queue(picture, names);
}

}  // namespace capture
