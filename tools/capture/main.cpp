// capture: plays the whole demo headless on a virtual clock and writes what
// a viewer would have seen and heard, frame for frame: PNG stills, an MP4
// with the soundtrack, and a contact sheet with one still per scene.
//
// The demo itself runs unchanged (the same start-up, loop and shut-down as
// the program); only its clock, flips and sound starts are redirected.
//
// Every request is checked before the demo starts: the options, the folders
// the outputs go to, and the times asked for with --at. Outputs are written
// under temporary names and get their own names only when the whole capture
// is done, so a capture that fails or is stopped (Ctrl-C, SIGTERM) leaves
// nothing that looks like a result.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "external.h"
#include "interrupt.h"
#include "png.h"
#include "runtime/runtime.h"
#include "session.h"
#include "soundtrack.h"

namespace fs = std::filesystem;
using capture::Image;
using capture::Session;

namespace {

const char *usage_text =
    "usage: capture [options]\n"
    "Plays the whole demo headless on a virtual clock and writes what it shows\n"
    "and plays, frame for frame. Two runs with the same options give the same\n"
    "frames, byte for byte.\n"
    "\n"
    "Outputs (any number of them; each goes into a folder that exists and that\n"
    "you can write to, and appears only when the whole capture is done):\n"
    "  --video FILE.mp4        H.264 video with the soundtrack (AAC), via ffmpeg\n"
    "  --frames DIR            a PNG per output frame, DIR/frame_00000.png on;\n"
    "                          DIR is made if it does not exist\n"
    "  --at LIST               with --frames: only the frames at these times;\n"
    "                          comma-separated, each either seconds from the start\n"
    "                          (12.5, less than 31.5) or SLOT:SECONDS into a scene\n"
    "                          that plays (4:1.5; slots 0 to 5 and 7), within it\n"
    "  --contact-sheet FILE    one PNG with a labelled still from each scene\n"
    "  --soundtrack FILE.wav   the mixed soundtrack on its own\n"
    "  --timeline FILE         when the music, each sample and each scene started\n"
    "\n"
    "Settings:\n"
    "  --fps N                 output frame rate, a whole number from 1 to 1000\n"
    "                          (default 60)\n"
    "  --pass-ms X             virtual time one pass of the main loop takes on\n"
    "                          top of its 1 ms wait, 0 to 1000 (default 1)\n"
    "  --flip-ms X             virtual time a flip takes, 0 to 1000 (default 2)\n"
    "  --media DIR             the pictures and sounds (default " CAPTURE_MEDIA_DIR ")\n"
    "  --png-level N           zlib level of the frame PNGs, 0 to 9 (default 6)\n"
    "\n"
    "Ctrl-C or SIGTERM stops the capture; it then removes what it had written\n"
    "so far and exits with status 130 (SIGINT) or 143 (SIGTERM).\n";

// The moment of each scene that the contact sheet shows, in its own time.
struct SheetMoment {
    int slot;
    double seconds;
    const char *name;
    const char *what;
};
// Each lies well inside its scene at ordinary pass costs.
const SheetMoment sheet_moments[] = {
    {0, 1.2, "intro", "the logo crumbles into black"},
    {1, 3.4, "skene1", "a picture drifts right, bobbing"},
    {2, 2.45, "skene2", "a slide along the top, four stamps"},
    {3, 0.8, "skene3", "a starburst of glowing lines"},
    {4, 2.5, "skene4", "a rotating, zooming picture"},
    {5, 5.0, "skene5", "a scrolling strip, a sliding picture"},
    {7, 0.7, "the_end", "the end title, a leap and a streak"},
};

// One item of --at: a time from the start, or a time into a scene.
struct AtItem {
    std::string text;
    int slot = -1;  // -1: from the start
    std::uint64_t us = 0;
};

struct Options {
    capture::Settings settings;
    std::string video, frames, contact_sheet, soundtrack, timeline, flip_hashes;
    std::string media = CAPTURE_MEDIA_DIR;
    std::vector<AtItem> at;
    int png_level = 6;
};

// When a scene slot shows on screen in this capture: from its clock base up
// to the next scene's (or the end of the capture).
struct SceneSpan {
    int slot;
    std::uint64_t start_us, end_us;
};

// --- what the capture has written so far, and how it goes away -------------

// Scratch space for the video before its sound and for the sheet's stills.
fs::path scratch;
// Outputs written whole under a temporary name beside their own, renamed at
// the end.
struct PendingFile {
    std::string temp, final;
};
std::vector<PendingFile> pending_files;
// The frame PNGs wait in a hidden folder inside their own until the end.
fs::path frames_stage;
// Folders made for --frames, outermost first.
std::vector<fs::path> made_folders;
bool committed = false;
// The video encoder, if one runs: ended on the way out.
std::unique_ptr<capture::CommandInput> video_encoder;

void remove_partial_output()
{
    std::error_code ignored;
    if (video_encoder)
        video_encoder->abandon();
    if (!scratch.empty())
        fs::remove_all(scratch, ignored);
    if (committed)
        return;
    for (const PendingFile &file : pending_files)
        fs::remove(file.temp, ignored);
    if (!frames_stage.empty())
        fs::remove_all(frames_stage, ignored);
    for (auto it = made_folders.rbegin(); it != made_folders.rend(); ++it)
        fs::remove(*it, ignored);  // only if still empty
}

[[noreturn]] void stopped()
{
    int signal = capture::stop_signal();
    remove_partial_output();
    std::fprintf(stderr, "capture: stopped by %s; removed what it had written, no output was made\n",
                 capture::signal_name(signal));
    std::exit(128 + signal);
}

void stop_if_asked()
{
    if (capture::stop_signal() != 0)
        stopped();
}

[[noreturn]] void fail(const std::string &message)
{
    // A failure that a stop signal caused (a child ended by it, a write cut
    // short) is the stop.
    stop_if_asked();
    std::fprintf(stderr, "capture: %s\n", message.c_str());
    remove_partial_output();
    std::exit(1);
}

// A mistake in the request, found before anything is written: one line.
[[noreturn]] void usage_error(const std::string &message)
{
    std::fprintf(stderr, "capture: %s\n", message.c_str());
    std::exit(2);
}

// --- reading the options ---------------------------------------------------

// A plain decimal number: digits with at most one point (12, 12.5, .5).
bool read_decimal(const std::string &text, double &value)
{
    size_t i = 0, digits = 0;
    while (i < text.size() && std::isdigit((unsigned char)text[i])) {
        i++;
        digits++;
    }
    if (i < text.size() && text[i] == '.') {
        i++;
        while (i < text.size() && std::isdigit((unsigned char)text[i])) {
            i++;
            digits++;
        }
    }
    if (digits == 0 || i != text.size() || digits > 15)
        return false;
    value = std::strtod(text.c_str(), nullptr);
    return std::isfinite(value);
}

// A whole number: digits only.
bool read_whole(const std::string &text, long &value)
{
    if (text.empty() || text.size() > 9)
        return false;
    for (char c : text) {
        if (!std::isdigit((unsigned char)c))
            return false;
    }
    value = std::strtol(text.c_str(), nullptr, 10);
    return true;
}

std::uint64_t microseconds(double value, double scale)
{
    return (std::uint64_t)std::llround(value * scale);
}

std::vector<std::string> split(const std::string &text, char separator)
{
    std::vector<std::string> parts;
    std::string part;
    for (char c : text) {
        if (c == separator) {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    parts.push_back(part);
    return parts;
}

std::string ms_text(std::uint64_t us)
{
    char text[32];
    std::snprintf(text, sizeof text, "%llu.%03llu", (unsigned long long)(us / 1000),
                  (unsigned long long)(us % 1000));
    return text;
}

// Seconds without trailing zeros: 31.5, 4.896, 2.
std::string seconds_text(std::uint64_t us)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", (double)us / 1e6);
    std::string s = text;
    while (s.back() == '0')
        s.pop_back();
    if (s.back() == '.')
        s.pop_back();
    return s;
}

AtItem read_at_item(const std::string &item, std::uint64_t length_us)
{
    const std::string accepted =
        "each item is seconds from the start (12.5) or SLOT:SECONDS into a scene (4:1.5), "
        "items separated by commas";
    AtItem at;
    at.text = item;
    std::vector<std::string> parts = split(item, ':');
    double seconds = 0;
    long slot = 0;
    if (parts.size() == 1 && read_decimal(parts[0], seconds)) {
        at.us = microseconds(seconds, 1e6);
        if (at.us >= length_us)
            usage_error("--at " + item + ": past the end; seconds from the start run from 0 to less than " +
                        seconds_text(length_us));
        return at;
    }
    if (parts.size() == 2 && read_whole(parts[0], slot) && read_decimal(parts[1], seconds)) {
        at.slot = (int)std::min(slot, 1000L);
        at.us = microseconds(seconds, 1e6);
        return at;
    }
    usage_error("--at: cannot read '" + item + "'; " + accepted);
}

Options parse(int argc, char **argv)
{
    Options o;
    std::vector<std::string> at_items;
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(usage_text, stdout);
            std::exit(0);
        }
        bool known = arg == "--video" || arg == "--frames" || arg == "--contact-sheet" || arg == "--soundtrack" ||
                     arg == "--timeline" || arg == "--media" || arg == "--at" || arg == "--fps" ||
                     arg == "--pass-ms" || arg == "--flip-ms" || arg == "--png-level" || arg == "--flip-hashes";
        if (!known)
            usage_error("unknown option '" + arg + "' (capture --help lists the options)");
        if (i + 1 >= argc)
            usage_error(arg + " needs a value (capture --help lists the options)");
        std::string value = argv[++i];
        if (arg == "--video") o.video = value;
        else if (arg == "--frames") o.frames = value;
        else if (arg == "--contact-sheet") o.contact_sheet = value;
        else if (arg == "--soundtrack") o.soundtrack = value;
        else if (arg == "--timeline") o.timeline = value;
        else if (arg == "--flip-hashes") o.flip_hashes = value;
        else if (arg == "--media") o.media = value;
        else if (arg == "--at") {
            for (const std::string &item : split(value, ','))
                at_items.push_back(item);
        } else if (arg == "--fps") {
            long fps = 0;
            if (!read_whole(value, fps) || fps < 1 || fps > 1000)
                usage_error("--fps needs a whole number of frames per second from 1 to 1000, not '" + value + "'");
            o.settings.fps = (int)fps;
        } else if (arg == "--pass-ms" || arg == "--flip-ms") {
            double ms = 0;
            if (!read_decimal(value, ms) || ms > 1000)
                usage_error(arg + " needs milliseconds from 0 to 1000, as a decimal number like 1 or 0.5, not '" +
                            value + "'");
            (arg == "--pass-ms" ? o.settings.pass_us : o.settings.flip_us) = microseconds(ms, 1000.0);
        } else if (arg == "--png-level") {
            long level = 0;
            if (!read_whole(value, level) || level > 9)
                usage_error("--png-level needs a whole number from 0 to 9, not '" + value + "'");
            o.png_level = (int)level;
        }
    }
    if (o.video.empty() && o.frames.empty() && o.contact_sheet.empty() && o.soundtrack.empty() &&
        o.timeline.empty() && o.flip_hashes.empty())
        usage_error("nothing to write: give at least one of --video, --frames, --contact-sheet, --soundtrack, "
                    "--timeline, --flip-hashes");
    for (const std::string &item : at_items)
        o.at.push_back(read_at_item(item, o.settings.length_us));
    if (!o.at.empty() && o.frames.empty())
        usage_error("--at chooses which frames --frames writes; give --frames DIR too");
    // The demo runs in the media folder: paths given here are from where we are.
    for (std::string *path :
         {&o.video, &o.frames, &o.contact_sheet, &o.soundtrack, &o.timeline, &o.flip_hashes, &o.media}) {
        if (!path->empty())
            *path = fs::absolute(*path).lexically_normal().string();
    }
    return o;
}

// --- checking where the outputs go, before anything is written ------------

bool can_write_into(const fs::path &folder)
{
    return access(folder.c_str(), W_OK | X_OK) == 0;
}

void check_file_destination(const std::string &option, const std::string &path)
{
    const std::string accepted = "give a file in an existing folder that you can write to";
    fs::path file(path);
    std::error_code error;
    if (!file.has_filename() || fs::is_directory(file, error))
        usage_error(option + " " + path + ": that is a folder; " + accepted);
    fs::path folder = file.parent_path();
    if (!fs::exists(folder, error))
        usage_error(option + " " + path + ": there is no folder " + folder.string() + "; " + accepted);
    if (!fs::is_directory(folder, error))
        usage_error(option + " " + path + ": " + folder.string() + " is not a folder; " + accepted);
    if (!can_write_into(folder))
        usage_error(option + " " + path + ": cannot write into the folder " + folder.string() + "; " + accepted);
}

void check_frames_destination(const std::string &path)
{
    const std::string accepted =
        "give a folder that you can write to, or a new one inside a folder that you can write to";
    fs::path folder(path);
    std::error_code error;
    if (fs::exists(folder, error)) {
        if (!fs::is_directory(folder, error))
            usage_error("--frames " + path + ": that is a file, not a folder; " + accepted);
        if (!can_write_into(folder))
            usage_error("--frames " + path + ": cannot write into that folder; " + accepted);
        return;
    }
    // Made when the capture starts: the nearest folder that exists must take it.
    fs::path existing = folder.parent_path();
    while (!existing.empty() && !fs::exists(existing, error) && existing != existing.root_path())
        existing = existing.parent_path();
    if (!fs::is_directory(existing, error))
        usage_error("--frames " + path + ": " + existing.string() + " is not a folder; " + accepted);
    if (!can_write_into(existing))
        usage_error("--frames " + path + ": cannot make it, the folder " + existing.string() +
                    " cannot be written to; " + accepted);
}

void check_destinations(const Options &o)
{
    std::error_code error;
    if (!fs::is_directory(o.media, error))
        usage_error("--media " + o.media + ": there is no such folder; give the folder with the demo's pictures "
                    "and sounds");
    std::vector<std::pair<std::string, std::string>> outputs = {
        {"--video", o.video}, {"--contact-sheet", o.contact_sheet}, {"--soundtrack", o.soundtrack},
        {"--timeline", o.timeline}, {"--flip-hashes", o.flip_hashes}, {"--frames", o.frames}};
    for (const auto &[option, path] : outputs) {
        if (path.empty())
            continue;
        if (option == "--frames")
            check_frames_destination(path);
        else
            check_file_destination(option, path);
    }
    for (size_t i = 0; i < outputs.size(); i++) {
        for (size_t j = i + 1; j < outputs.size(); j++) {
            if (!outputs[i].second.empty() && outputs[i].second == outputs[j].second)
                usage_error(outputs[i].first + " and " + outputs[j].first + " both name " + outputs[i].second +
                            "; give each output a name of its own");
        }
    }
}

// --- the scenes' spans, from a dry run -------------------------------------

// Plays the demo once on the same virtual clock, without any output, in a
// child process (the demo's globals start from zero only once per process),
// and returns when each scene shows. The run takes about a second; the real
// one that follows is the same pass for pass.
std::vector<SceneSpan> scene_spans(const Options &o)
{
    int fds[2];
    if (pipe(fds) != 0)
        fail("cannot start the dry run");
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t pid = fork();
    if (pid < 0)
        fail("cannot start the dry run");
    if (pid == 0) {
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGTERM, SIG_DFL);
        close(fds[0]);
        int quiet = open("/dev/null", O_WRONLY);
        if (quiet >= 0)
            dup2(quiet, 1);
        Session session(o.settings, [](int, const Image *) {});
        capture::current = &session;
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        if (chdir(o.media.c_str()) != 0 || demo_main() != 0)
            _exit(1);
        std::ostringstream spans;
        const std::vector<capture::SceneStart> &scenes = session.scenes();
        for (size_t i = 0; i < scenes.size(); i++) {
            std::uint64_t start = (std::uint64_t)scenes[i].clock_base * 1000;
            std::uint64_t end =
                i + 1 < scenes.size() ? (std::uint64_t)scenes[i + 1].clock_base * 1000 : o.settings.length_us;
            spans << scenes[i].slot << " " << start << " " << std::max(start, end) << "\n";
        }
        std::string text = spans.str();
        ssize_t put = write(fds[1], text.data(), text.size());
        _exit(put == (ssize_t)text.size() ? 0 : 1);
    }
    close(fds[1]);
    std::vector<std::uint8_t> bytes;
    if (!capture::read_to_end(fds[0], bytes)) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        stopped();
    }
    close(fds[0]);
    std::string text(bytes.begin(), bytes.end());
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
        stop_if_asked();
    stop_if_asked();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        fail("the dry run of the demo, to find when its scenes play, did not finish");
    std::vector<SceneSpan> spans;
    std::istringstream in(text);
    SceneSpan span;
    while (in >> span.slot >> span.start_us >> span.end_us)
        spans.push_back(span);
    return spans;
}

void check_scene_times(const Options &o)
{
    bool any = false;
    for (const AtItem &item : o.at)
        any = any || item.slot >= 0;
    if (!any)
        return;
    std::vector<SceneSpan> spans = scene_spans(o);
    std::string played;
    for (size_t i = 0; i < spans.size(); i++)
        played += (i == 0 ? "" : i + 1 == spans.size() ? " or " : ", ") + std::to_string(spans[i].slot);
    for (const AtItem &item : o.at) {
        if (item.slot < 0)
            continue;
        auto span = std::find_if(spans.begin(), spans.end(), [&](const SceneSpan &s) { return s.slot == item.slot; });
        if (span == spans.end())
            usage_error("--at " + item.text + ": scene " + std::to_string(item.slot) +
                        " never plays; SLOT is one of the scenes that play, " + played);
        std::uint64_t length = span->end_us - span->start_us;
        if (item.us >= length)
            usage_error("--at " + item.text + ": scene " + std::to_string(item.slot) + " lasts " +
                        seconds_text(length) + " s in this capture; SECONDS into it run from 0 to less than " +
                        seconds_text(length));
    }
}

// --- writing ---------------------------------------------------------------

std::string frame_name(int index)
{
    char name[32];
    std::snprintf(name, sizeof name, "frame_%05d.png", index);
    return name;
}

// The name an output is written under until the capture is done: hidden,
// beside its own name (so the final rename stays in one file system), with
// the same extension.
std::string pending(const std::string &path)
{
    fs::path file(path);
    std::string temp =
        (file.parent_path() / (".capture-" + std::to_string(getpid()) + "-" + file.filename().string())).string();
    pending_files.push_back({temp, path});
    return temp;
}

void make_frames_folder(const std::string &path)
{
    // Made from the outermost missing folder in.
    std::vector<fs::path> missing;
    std::error_code error;
    for (fs::path folder(path); !folder.empty() && !fs::exists(folder, error); folder = folder.parent_path()) {
        missing.push_back(folder);
        if (folder == folder.parent_path())
            break;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (!fs::create_directory(*it, error) && error)
            fail("cannot make " + it->string() + ": " + error.message());
        made_folders.push_back(*it);
    }
    frames_stage = fs::path(path) / (".capture-" + std::to_string(getpid()));
    fs::create_directory(frames_stage, error);
    if (error)
        fail("cannot make " + frames_stage.string() + ": " + error.message());
}

// Gives every output its own name, the frames last. Stop signals wait until
// all are in place: a capture is either wholly there or not at all.
void commit(const Options &o)
{
    stop_if_asked();
    capture::HoldStopSignals hold;
    std::error_code error;
    for (const PendingFile &file : pending_files) {
        fs::rename(file.temp, file.final, error);
        if (error)
            fail("cannot put " + file.final + " in place: " + error.message());
    }
    if (!frames_stage.empty()) {
        std::vector<fs::path> files;
        for (const fs::directory_entry &entry : fs::directory_iterator(frames_stage, error))
            files.push_back(entry.path());
        for (const fs::path &file : files) {
            fs::rename(file, fs::path(o.frames) / file.filename(), error);
            if (error)
                fail("cannot put " + file.filename().string() + " in " + o.frames + ": " + error.message());
        }
        fs::remove(frames_stage, error);
    }
    committed = true;
}

// The video encoder, fed raw RGB frames through a pipe as they are shown.
class VideoEncoder {
public:
    VideoEncoder(const std::string &path, int fps) : path_(path), fps_(fps) {}

    // False if the encoder no longer takes frames.
    bool write(const Image &image)
    {
        if (!video_encoder) {
            // Lossy but near-transparent H.264 in the pixel format every player takes.
            video_encoder = std::make_unique<capture::CommandInput>();
            std::vector<std::string> command = {
                "ffmpeg", "-nostdin", "-v", "error", "-y",
                "-f", "rawvideo", "-pix_fmt", "rgb24",
                "-s", std::to_string(image.w) + "x" + std::to_string(image.h),
                "-framerate", std::to_string(fps_), "-i", "-",
                "-an", "-c:v", "libx264", "-preset", "medium", "-crf", "18", "-pix_fmt", "yuv420p",
                "-f", "mp4", path_};
            if (!video_encoder->start(command))
                fail("cannot start ffmpeg (is it installed?)");
        }
        return video_encoder->write(image.rgb.data(), image.rgb.size());
    }

    void close()
    {
        if (video_encoder && !video_encoder->finish())
            fail("ffmpeg could not encode the video");
        video_encoder.reset();
    }

private:
    std::string path_;
    int fps_;
};

struct SheetStill {
    const SheetMoment *moment;
    int frame = -1;
    Image image;
};

}  // namespace

int main(int argc, char **argv)
{
    Options options = parse(argc, argv);
    check_destinations(options);
    auto started = std::chrono::steady_clock::now();

    // From here on Ctrl-C and SIGTERM stop the capture; SDL leaves a handler
    // that is already there alone, so the demo does not take them as a quit.
    std::signal(SIGPIPE, SIG_IGN);
    capture::catch_stop_signals();
    setenv("SDL_NO_SIGNAL_HANDLERS", "1", 1);
    std::atexit(remove_partial_output);

    check_scene_times(options);

    std::string scratch_template = (fs::temp_directory_path() / "capture.XXXXXX").string();
    if (mkdtemp(scratch_template.data()) == nullptr)
        fail("cannot make a scratch folder in " + fs::temp_directory_path().string());
    scratch = scratch_template;

    if (!options.frames.empty())
        make_frames_folder(options.frames);

    std::unique_ptr<VideoEncoder> video;
    if (!options.video.empty())
        video = std::make_unique<VideoEncoder>((scratch / "video.mp4").string(), options.settings.fps);

    std::vector<SheetStill> sheet;
    if (!options.contact_sheet.empty()) {
        for (const SheetMoment &moment : sheet_moments) {
            SheetStill still;
            still.moment = &moment;
            sheet.push_back(still);
        }
    }
    std::multimap<int, SheetStill *> sheet_by_frame;
    std::map<int, std::string> frames_at;  // --at item of each chosen frame
    long pngs_written = 0;

    Session session(options.settings, [&](int index, const Image *image) {
        // Once a stop is asked for nothing more is written; the demo ends
        // at its next wait.
        if (capture::stop_signal() != 0)
            return;
        if (video && !video->write(*image)) {
            if (capture::stop_signal() != 0)
                return;
            fail("the video encoder stopped taking frames (is ffmpeg with libx264 installed?)");
        }
        if (image == nullptr)
            return;
        bool as_png = !options.frames.empty() && (options.at.empty() || frames_at.count(index));
        if (as_png) {
            std::string path = (frames_stage / frame_name(index)).string();
            if (!capture::write_png(path, image->w, image->h, image->rgb.data(), options.png_level))
                fail("cannot write " + path);
            pngs_written++;
        }
        auto range = sheet_by_frame.equal_range(index);
        for (auto it = range.first; it != range.second; ++it)
            it->second->image = *image;
    });
    capture::current = &session;
    session.record_flips(!options.flip_hashes.empty());

    // Every frame is a picture for the video and for a full set of PNGs;
    // otherwise only the chosen ones are.
    session.want_all_frames(video != nullptr || (!options.frames.empty() && options.at.empty()));
    for (const AtItem &item : options.at) {
        if (item.slot < 0) {
            int index = session.frame_at(item.us);
            session.want_frame(index);
            frames_at[index] = item.text;
        } else {
            std::string text = item.text;
            session.want_scene_frame(item.slot, item.us, [&frames_at, text](int index) {
                // Always found: the dry run saw the scene play this long.
                if (index >= 0)
                    frames_at[index] = text;
            });
        }
    }
    for (SheetStill &still : sheet) {
        SheetStill *target = &still;
        session.want_scene_frame(still.moment->slot, microseconds(still.moment->seconds, 1e6),
                                 [target, &sheet_by_frame](int index) {
                                     target->frame = index;
                                     if (index >= 0)
                                         sheet_by_frame.emplace(index, target);
                                 });
    }

    // The demo as it runs: headless, in its media folder.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (chdir(options.media.c_str()) != 0)
        fail("cannot enter the media folder " + options.media);
    int status = demo_main();
    std::fflush(stdout);
    stop_if_asked();
    if (status != 0)
        fail("the demo could not start");
    std::uint64_t ended_us = session.now_us();
    session.finish();

    if (video)
        video->close();
    stop_if_asked();

    if (!options.video.empty() || !options.soundtrack.empty()) {
        capture::Soundtrack sound;
        std::string error;
        if (!capture::mix_soundtrack(session, sound, error))
            fail(error);
        std::string wav = options.soundtrack.empty() ? (scratch / "soundtrack.wav").string() : pending(options.soundtrack);
        if (!capture::write_wav(wav, sound))
            fail("cannot write " + wav);
        stop_if_asked();
        if (!options.video.empty()) {
            std::vector<std::string> command = {
                "ffmpeg", "-nostdin", "-v", "error", "-y",
                "-i", (scratch / "video.mp4").string(), "-i", wav,
                "-map", "0:v", "-map", "1:a", "-c:v", "copy", "-c:a", "aac", "-b:a", "192k",
                "-movflags", "+faststart", "-f", "mp4", pending(options.video)};
            if (!capture::run_command(command))
                fail("ffmpeg could not put the video and the soundtrack together");
        }
    }

    if (!options.contact_sheet.empty()) {
        // The stills go to the sheet script with their labels, one per line.
        std::ofstream manifest(scratch / "sheet.txt");
        manifest << "title\tlumova demo\n";
        manifest << "subtitle\t31.5 s, 640 x 480; stills from the capture at " << options.settings.fps
                 << " fps\n";
        for (const SheetStill &still : sheet) {
            std::string png;
            std::string when = "never reached";
            if (still.frame >= 0 && !still.image.rgb.empty()) {
                png = (scratch / frame_name(still.frame)).string();
                if (!capture::write_png(png, still.image.w, still.image.h, still.image.rgb.data(), 6))
                    fail("cannot write " + png);
                char at[32];
                std::snprintf(at, sizeof at, "%.2f s", (double)session.frame_time_us(still.frame) / 1e6);
                when = at;
            }
            manifest << "still\t" << (png.empty() ? "-" : png) << "\t" << still.moment->slot << "\t"
                     << still.moment->name << "\t" << still.moment->what << "\t" << when << "\n";
        }
        manifest.close();
        std::vector<std::string> command = {"/usr/bin/python3", std::string(CAPTURE_TOOL_DIR) + "/contact_sheet.py",
                                            (scratch / "sheet.txt").string(), pending(options.contact_sheet)};
        if (!capture::run_command(command))
            fail("could not compose the contact sheet");
    }

    if (!options.timeline.empty()) {
        std::string path = pending(options.timeline);
        std::ofstream out(path);
        out << "# what the capture saw, in virtual milliseconds from tick 0\n";
        out << "fps " << options.settings.fps << "\n";
        out << "frames " << session.frame_count() << "\n";
        out << "pass_ms " << ms_text(options.settings.pass_us) << "\n";
        out << "flip_ms " << ms_text(options.settings.flip_us) << "\n";
        const capture::AudioDevice &audio = session.audio();
        if (audio.open)
            out << "audio " << audio.frequency << " " << audio.channels << " " << audio.chunksize << "\n";
        const capture::MusicStart &music = session.music();
        if (music.started)
            out << "music " << ms_text(music.at_us) << " " << music.file << " loops " << music.loops << " fade "
                << music.fade_ms << " volume " << music.volume << "\n";
        for (const capture::SceneStart &scene : session.scenes())
            out << "scene " << scene.slot << " " << ms_text(scene.at_us) << " clock " << scene.clock_base << "\n";
        for (const capture::SampleStart &sample : session.samples())
            out << "sample " << ms_text(sample.at_us) << " " << sample.name << " channel " << sample.channel
                << " frames " << sample.pcm.size() / (size_t)std::max(1, audio.channels) << "\n";
        for (const auto &chosen : frames_at)
            out << "still " << chosen.first << " " << ms_text(session.frame_time_us(chosen.first)) << " "
                << chosen.second << "\n";
        out << "flips " << session.flips() << "\n";
        out << "passes " << session.passes() << "\n";
        out << "end " << ms_text(ended_us) << "\n";
        out.close();
        if (!out)
            fail("cannot write " + path);
    }

    if (!options.flip_hashes.empty()) {
        std::string path = pending(options.flip_hashes);
        std::ofstream out(path);
        char hash[17];
        for (const capture::FlipRecord &flip : session.flip_records()) {
            std::snprintf(hash, sizeof hash, "%016llx", (unsigned long long)flip.hash);
            out << flip.number << " " << ms_text(flip.at_us) << " " << hash << "\n";
        }
        out.close();
        if (!out)
            fail("cannot write " + path);
    }

    commit(options);

    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::fprintf(stderr, "capture: %d frames at %d fps (%ld PNGs), %ld flips, demo ended at %s ms; took %.1f s\n",
                 session.frame_count(), options.settings.fps, pngs_written, session.flips(),
                 ms_text(ended_us).c_str(), took);
    return 0;
}
