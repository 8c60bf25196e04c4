/*
 * Builds the contact sheet in three stages. The constructor asks the session for one frame per
 * listed scene moment, and a callback reports the frame index that was chosen. As frames pass
 * through frame(), the writer keeps the pictures that match. write() saves each kept picture as a
 * PNG in the scratch folder and lists it in a tab-separated manifest with its scene's name and
 * time. It then runs contact_sheet.py on the manifest, reads the sheet back and writes it through
 * write_output.
 */
#include "sheet.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <vector>

#include "convert.h"
#include "external.h"
#include "frames.h"
#include "playback/facts.h"
#include "playback/timeline.h"
#include "png.h"
#include "staging.h"

namespace fs = std::filesystem;

namespace capture {

namespace {

// The moment of each scene that the contact sheet shows, in its own time;
// its name and what it shows are the demo's (playback/facts.h).
struct SheetMoment {
    // Index into playback::scenes.
    int slot;
    // Time within that scene, converted to microseconds when the frame is requested.
    double seconds;
};

// Each lies well inside its scene at ordinary pass costs.
const SheetMoment sheet_moments[] = {
    {0, 1.2}, {1, 3.4}, {2, 2.45}, {3, 0.8}, {4, 2.5}, {5, 5.0}, {7, 0.7},
};

// A whole file; false if it cannot be read.
bool read_whole(const fs::path &path, std::vector<std::uint8_t> &bytes)
{
    // Reads through the stream buffer. The result is true when the stream is still good or stopped
    // at end of file.
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return in.good() || in.eof();
}

class SheetWriter : public Writer {
public:
    SheetWriter(const Options &options, Session &session, Progress &progress)
        : options_(options), session_(session), progress_(progress)
    {
        for (const SheetMoment &moment : sheet_moments) {
            // The callback captures an index, not a pointer, because later push_back calls may
            // move stills_.
            size_t i = stills_.size();
            stills_.push_back({&moment, -1, nullptr});
            // Seconds are rounded to whole microseconds: 2.45 becomes 2450000.
            session.want_scene_frame(moment.slot, (std::uint64_t)(moment.seconds * 1e6 + 0.5),
                                     [this, i](int index) {
                                         // A negative index means the moment was never reached.
                                         // Such a still keeps frame -1 and is left out of
                                         // by_frame_, so no picture is ever attached to it.
                                         stills_[i].frame = index;
                                         if (index >= 0)
                                             by_frame_.emplace(index, i);
                                     });
        }
    }

    void frame(int index, const PictureRef &picture) override
    {
        // A multimap, because two moments may resolve to the same frame, and then each of them
        // receives the picture.
        auto range = by_frame_.equal_range(index);
        for (auto it = range.first; it != range.second; ++it)
            stills_[it->second].picture = picture;
    }

    void write(std::uint64_t) override;

private:
    struct Still {
        const SheetMoment *moment;
        int frame = -1;
        PictureRef picture;
    };

    const Options &options_;
    const Session &session_;
    Progress &progress_;
    std::vector<Still> stills_;
    std::multimap<int, size_t> by_frame_;
};

void SheetWriter::write(std::uint64_t)
{
    // Each manifest line is tab-separated. "still" lines carry the PNG path (or "-"), the scene
    // slot, its name, what it shows and when it was taken.
    progress_.step("composing the contact sheet");
    // The stills go to the sheet script with their labels, one per line.
    std::ofstream manifest(scratch() / "sheet.txt");
    manifest << "title\tlumova demo\n";
    manifest << "subtitle\t" << playback::time_text(playback::length_us, playback::TimeUnit::s, 1) << " s, "
             << playback::frame_width << " x " << playback::frame_height << "; stills from the capture at "
             << options_.settings.fps << " fps\n";
    const Geometry unscaled = scaled_geometry(1);
    for (const Still &still : stills_) {
        std::string png;
        std::string when = "never reached";
        // A still needs both a reached frame and a kept picture. Otherwise it is listed with "-"
        // and "never reached".
        if (still.frame >= 0 && still.picture) {
            png = (scratch() / frame_name(still.frame)).string();
            std::vector<std::uint8_t> rgb;
            to_rgb(*still.picture, unscaled, rgb);
            std::string why;
            if (!write_png(png, unscaled.width, unscaled.height, rgb.data(), 6, why))
                fail("cannot write " + png + ": " + why);
            char at[32];
            // Frame time in seconds with two decimals; 2450000 µs gives "2.45 s".
            std::snprintf(at, sizeof at, "%.2f s", (double)session_.frame_time_us(still.frame) / 1e6);
            when = at;
        }
        const playback::Scene &scene = playback::scenes[still.moment->slot];
        manifest << "still\t" << (png.empty() ? "-" : png) << "\t" << still.moment->slot << "\t" << scene.name
                 << "\t" << scene.what << "\t" << when << "\n";
    }
    manifest.close();
    std::vector<std::string> command = {"/usr/bin/python3", std::string(CAPTURE_TOOL_DIR) + "/outputs/contact_sheet.py",
                                        (scratch() / "sheet.txt").string(), (scratch() / "sheet.png").string()};
    std::string said;
    if (!run_command(command, said))
        fail("could not compose the contact sheet: " + last_line(said, "contact_sheet.py failed"));
    pass_on(said);
    // Composed in the scratch folder, written here: a failure to write it
    // has the system's reason, not a script's traceback.
    std::vector<std::uint8_t> sheet;
    // The sheet is read back into memory so that the real output goes through write_output like
    // every other output.
    if (!read_whole(scratch() / "sheet.png", sheet))
        fail("could not compose the contact sheet: contact_sheet.py wrote nothing");
    write_output(options_.contact_sheet, sheet.data(), sheet.size());
}

}  // namespace

std::unique_ptr<Writer> sheet_writer(const Options &options, Session &session, Progress &progress)
{
    return std::make_unique<SheetWriter>(options, session, progress);
}

}  // namespace capture
