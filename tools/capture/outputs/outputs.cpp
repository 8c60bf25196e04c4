#include "outputs.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "convert.h"
#include "external.h"
#include "playback/facts.h"
#include "playback/timeline.h"
#include "png.h"
#include "recording/interrupt.h"
#include "recording/soundtrack.h"
#include "staging.h"

namespace fs = std::filesystem;

namespace capture {

// The moment of each scene that the contact sheet shows, in its own time;
// its name and what it shows are the demo's (playback/facts.h).
struct SheetMoment {
    int slot;
    double seconds;
};

namespace {

// Each lies well inside its scene at ordinary pass costs.
const SheetMoment sheet_moments[] = {
    {0, 1.2}, {1, 3.4}, {2, 2.45}, {3, 0.8}, {4, 2.5}, {5, 5.0}, {7, 0.7},
};

// The x264 preset of the video: the quickest that keeps its size near what
// slower presets give at the same quality (CRF 18, near transparent).
const char *const kVideoPreset = "veryfast";

std::string frame_name(int index)
{
    char name[32];
    std::snprintf(name, sizeof name, "frame_%05d.png", index);
    return name;
}

// The PNG of an --at item is named by the time asked for.
std::string still_name(const AtItem &item)
{
    std::string at = "at_" + playback::time_text(item.us, playback::TimeUnit::s, 3) + "s.png";
    return item.slot < 0 ? at : "scene" + std::to_string(item.slot) + "_" + at;
}

std::string size_text(const Geometry &g)
{
    return std::to_string(g.width) + "x" + std::to_string(g.height);
}

// Raw frames on standard input at the capture's rate.
std::vector<std::string> raw_input(const char *pixel_format, const Geometry &g, int fps)
{
    return {"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", pixel_format,
            "-s", size_text(g), "-framerate", std::to_string(fps), "-i", "-", "-an"};
}

std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A test seam: CAPTURE_TEST_WRITE_DELAY_MS=N makes each PNG writer wait N
// milliseconds before it writes, so that a test can hold the capture to
// waiting for its slowest writer before it ends.
int write_delay_ms()
{
    const char *value = std::getenv("CAPTURE_TEST_WRITE_DELAY_MS");
    return value == nullptr ? 0 : std::atoi(value);
}

// Fails the capture over an encoder that did not finish its file: one line
// with the first line of what ffmpeg said, or `otherwise`.
[[noreturn]] void encoder_failed(const std::string &what, const std::string &said, const std::string &otherwise)
{
    fail("ffmpeg could not " + what + ": " + first_line(said, otherwise));
}

// A whole file; false if it cannot be read.
bool read_whole(const fs::path &path, std::vector<std::uint8_t> &bytes)
{
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return in.good() || in.eof();
}

// Passes on what a command that succeeded still said.
void pass_on(const std::string &said)
{
    if (!said.empty())
        std::fputs(said.c_str(), stderr);
}

}  // namespace

Outputs::Outputs(const Options &options, Session &session)
    : options_(options), session_(session), progress_(session.frame_count())
{
    on_give_up([this] { give_up(); });
    const Geometry &g = options.geometry;
    int fps = options.settings.fps;

    if (!options.video.empty()) {
        // H.264 4:2:0 from our own BT.709 conversion, so that no default
        // matrix comes in between; the tags say what it is.
        std::vector<std::string> command = joined(
            raw_input("yuv420p", g, fps),
            {"-c:v", "libx264", "-preset", kVideoPreset, "-crf", "18", "-pix_fmt", "yuv420p", "-colorspace",
             "bt709", "-color_primaries", "bt709", "-color_trc", "bt709", "-color_range", "tv", "-f", "mp4",
             (scratch() / "video.mp4").string()});
        video_ = std::make_unique<EncoderFeed>(
            command, [g](const Picture &p, std::vector<std::uint8_t> &out) { to_yuv420(p, g, out); });
        if (!video_->start())
            fail("cannot start ffmpeg (is it installed?)");
    }
    if (!options.lossless.empty()) {
        // FFV1 version 3, every frame whole, each slice with its checksum: the
        // archives' choice. RGB goes in as RGB; the file says it is sRGB.
        std::vector<std::string> command = joined(
            raw_input("rgb24", g, fps),
            {"-c:v", "ffv1", "-level", "3", "-g", "1", "-slices", "4", "-slicecrc", "1", "-pix_fmt", "bgr0",
             "-colorspace", "rgb", "-color_primaries", "bt709", "-color_trc", "iec61966-2-1", "-color_range",
             "pc", "-f", "matroska", (scratch() / "lossless.mkv").string()});
        lossless_ = std::make_unique<EncoderFeed>(
            command, [g](const Picture &p, std::vector<std::uint8_t> &out) { to_rgb(p, g, out); });
        if (!lossless_->start())
            fail("cannot start ffmpeg (is it installed?)");
    }
    if (!options.frames.empty() || !options.flip_hashes.empty())
        workers_ = std::make_unique<Workers>(std::max(2u, std::thread::hardware_concurrency()));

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
    if (!options.contact_sheet.empty()) {
        for (const SheetMoment &moment : sheet_moments) {
            size_t i = sheet_.size();
            sheet_.push_back({&moment, -1, nullptr});
            session.want_scene_frame(moment.slot, (std::uint64_t)(moment.seconds * 1e6 + 0.5),
                                     [this, i](int index) {
                                         sheet_[i].frame = index;
                                         if (index >= 0)
                                             sheet_by_frame_.emplace(index, i);
                                     });
        }
    }
}

Outputs::~Outputs()
{
    give_up();
}

void Outputs::give_up()
{
    if (video_)
        video_->abandon();
    if (lossless_)
        lossless_->abandon();
    if (workers_)
        workers_->stop();
    progress_.clear();
}

void Outputs::queue_png(const PictureRef &picture, std::vector<std::string> names)
{
    const Geometry g = options_.geometry;
    const int level = options_.png_level;
    const fs::path folder = frames_stage(), shown = options_.frames;
    const int delay_ms = write_delay_ms();
    bool queued = workers_->submit([picture, names, g, level, folder, shown, delay_ms]() -> std::string {
        thread_local std::vector<std::uint8_t> rgb;
        to_rgb(*picture, g, rgb);
        std::vector<std::uint8_t> png = encode_png(g.width, g.height, rgb.data(), level);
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
        fail(workers_->error());
    }
    pngs_ += (long)names.size();
}

void Outputs::frame(int index, const PictureRef &picture)
{
    // Once a stop is asked for nothing more is written; the demo ends at
    // its next wait.
    if (stop_signal() != 0)
        return;
    if (video_ && !video_->push(picture)) {
        if (stop_signal() != 0)
            return;
        encoder_failed("encode the video into " + (scratch() / "video.mp4").string(), video_->said(),
                       "it stopped taking frames (is ffmpeg with libx264 installed?)");
    }
    if (lossless_ && !lossless_->push(picture)) {
        if (stop_signal() != 0)
            return;
        encoder_failed("encode the lossless copy into " + (scratch() / "lossless.mkv").string(), lossless_->said(),
                       "it stopped taking frames (is ffmpeg with FFV1 installed?)");
    }
    if (!options_.frames.empty()) {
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
            queue_png(picture, names);
    }
    auto range = sheet_by_frame_.equal_range(index);
    for (auto it = range.first; it != range.second; ++it)
        sheet_[it->second].picture = picture;
    progress_.frame(index);
}

void Outputs::flip(long number, std::uint64_t at_us, const PictureRef &picture)
{
    if (options_.flip_hashes.empty() || stop_signal() != 0)
        return;
    flips_.push_back({number, at_us});
    FlipRecord *record = &flips_.back();  // a deque keeps its items in place
    PictureRef before = last_flipped_;
    last_flipped_ = picture;
    bool queued = workers_->submit([record, picture, before]() -> std::string {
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
    if (!queued && stop_signal() == 0)
        fail(workers_->error());
}

void Outputs::finish(std::uint64_t ended_us)
{
    progress_.step("encoding the last frames");
    if (video_) {
        if (!video_->finish())
            encoder_failed("encode the video into " + (scratch() / "video.mp4").string(), video_->said(),
                           "it did not finish");
        pass_on(video_->said());
    }
    if (lossless_) {
        if (!lossless_->finish())
            encoder_failed("encode the lossless copy into " + (scratch() / "lossless.mkv").string(),
                           lossless_->said(), "it did not finish");
        pass_on(lossless_->said());
    }
    if (workers_ && !workers_->drain()) {
        stop_if_asked();
        fail(workers_->error());
    }
    stop_if_asked();
    write_soundtrack_and_videos();
    write_contact_sheet();
    if (!options_.timeline.empty()) {
        std::string text = timeline_text(session_, stills_, ended_us), why;
        if (!write_file(pending(options_.timeline), text.data(), text.size(), why))
            fail("cannot write " + options_.timeline + ": " + why);
    }
    write_flip_hashes();
    progress_.clear();
}

void Outputs::write_soundtrack_and_videos()
{
    if (options_.video.empty() && options_.lossless.empty() && options_.soundtrack.empty())
        return;
    progress_.step("mixing the soundtrack");
    Soundtrack sound;
    std::string error;
    if (!mix_soundtrack(session_, sound, error))
        fail(error);
    std::string wav = options_.soundtrack.empty() ? (scratch() / "soundtrack.wav").string()
                                                  : pending(options_.soundtrack);
    std::string why;
    if (!write_wav(wav, sound, why))
        fail("cannot write " + (options_.soundtrack.empty() ? wav : options_.soundtrack) + ": " + why);
    stop_if_asked();
    if (!options_.video.empty()) {
        progress_.step("putting the video and its sound together");
        std::vector<std::string> command = {
            "ffmpeg", "-nostdin", "-v", "error", "-y",
            "-i", (scratch() / "video.mp4").string(), "-i", wav,
            "-map", "0:v", "-map", "1:a", "-c:v", "copy", "-c:a", "aac", "-b:a", "192k",
            "-movflags", "+faststart", "-f", "mp4", pending(options_.video)};
        std::string said;
        if (!run_command(command, said))
            encoder_failed("write " + options_.video + ", the video with its sound", said, "it failed");
        pass_on(said);
    }
    if (!options_.lossless.empty()) {
        progress_.step("putting the lossless copy and its sound together");
        std::vector<std::string> command = {
            "ffmpeg", "-nostdin", "-v", "error", "-y",
            "-i", (scratch() / "lossless.mkv").string(), "-i", wav,
            "-map", "0:v", "-map", "1:a", "-c:v", "copy", "-c:a", "flac",
            "-f", "matroska", pending(options_.lossless)};
        std::string said;
        if (!run_command(command, said))
            encoder_failed("write " + options_.lossless + ", the lossless copy with its sound", said, "it failed");
        pass_on(said);
    }
}

void Outputs::write_contact_sheet()
{
    if (options_.contact_sheet.empty())
        return;
    progress_.step("composing the contact sheet");
    // The stills go to the sheet script with their labels, one per line.
    std::ofstream manifest(scratch() / "sheet.txt");
    manifest << "title\tlumova demo\n";
    manifest << "subtitle\t" << playback::time_text(playback::length_us, playback::TimeUnit::s, 1) << " s, "
             << playback::frame_width << " x " << playback::frame_height << "; stills from the capture at "
             << options_.settings.fps << " fps\n";
    const Geometry unscaled = scaled_geometry(1);
    for (const SheetStill &still : sheet_) {
        std::string png;
        std::string when = "never reached";
        if (still.frame >= 0 && still.picture) {
            png = (scratch() / frame_name(still.frame)).string();
            std::vector<std::uint8_t> rgb;
            to_rgb(*still.picture, unscaled, rgb);
            std::string why;
            if (!write_png(png, unscaled.width, unscaled.height, rgb.data(), 6, why))
                fail("cannot write " + png + ": " + why);
            char at[32];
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
    std::string why;
    if (!read_whole(scratch() / "sheet.png", sheet))
        fail("could not compose the contact sheet: contact_sheet.py wrote nothing");
    if (!write_file(pending(options_.contact_sheet), sheet, why))
        fail("cannot write " + options_.contact_sheet + ": " + why);
}

void Outputs::write_flip_hashes()
{
    if (options_.flip_hashes.empty())
        return;
    std::ostringstream out;
    char hash[17];
    std::uint64_t previous = 0;
    for (const FlipRecord &flip : flips_) {
        std::uint64_t value = flip.as_before ? previous : flip.hash;
        previous = value;
        std::snprintf(hash, sizeof hash, "%016llx", (unsigned long long)value);
        out << flip.number << " " << playback::time_text(flip.at_us, playback::TimeUnit::ms) << " " << hash << "\n";
    }
    std::string text = out.str(), why;
    if (!write_file(pending(options_.flip_hashes), text.data(), text.size(), why))
        fail("cannot write " + options_.flip_hashes + ": " + why);
}

}  // namespace capture
