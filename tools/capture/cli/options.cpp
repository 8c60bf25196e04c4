/*
 * Reads the capture command line into Options through one table of rows that drives getopt_long,
 * the --help text and the list of output files to check. A row either copies its value straight
 * into a string field of Options through a member pointer, or passes it to its own setter, which
 * checks the range and reports a usage error. --at items are gathered while parsing and read once
 * every option is in. Then come the checks that something is written, that --at comes with
 * --frames and that --scale and --size are not both given; finally every path field is made
 * absolute.
 */
#include "options.h"

#include <getopt.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "outputs/staging.h"
#include "playback/timeline.h"

namespace fs = std::filesystem;

namespace capture {

namespace {

// A plain decimal number: digits with at most one point (12, 12.5, .5).
bool read_decimal(const std::string &text, double &value)
{
    // Accepts digits, an optional point and more digits, and nothing else: "5.", ".5" and "12"
    // pass, while "", ".", "-1", "1e3" and " 1" fail for lack of digits or for a leftover
    // character.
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
    // At most 9 digits keeps the value below one billion, so it fits a long and the int casts that
    // follow; signs and empty text fail.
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
    // Rounds to the nearest microsecond: 0.5 ms at scale 1000 gives 500, 12.5 s at scale 1e6 gives
    // 12500000, 0.0004 ms gives 0.
    return (std::uint64_t)std::llround(value * scale);
}

// Empty text gives one empty part, and a trailing separator adds an empty last part ("a," gives
// "a" and ""), which then fails to read as an --at item.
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

// What an option names, if it names a path.
enum class Path { none, output_file, output_folder, input_folder };

// Each option: its name, the name of its value (none for a switch), what
// --help says of it, and what it sets: a path (and the kind of file an
// output must be, and why), or through its own function. Headings have no
// name.
struct OptionRow {
    const char *name;
    const char *value;
    const char *help;
    void (*set)(Options &, const std::string &name, const std::string &value);
    // Only output_file rows reach output_files; output_folder rows also count toward the check
    // that something is written.
    Path path = Path::none;
    // When set, the option's text is stored here and set is not called.
    std::string Options::*field = nullptr;
    // Passed on with the destination; only --lossless fills these in here.
    const char *extension = "";
    const char *why = "";
};

// Leading zeros pass ("0003" is 3), while a text of more than 9 digits fails in read_whole before
// the range is compared.
void set_whole(const std::string &name, const std::string &value, long lowest, long highest, const std::string &what,
               int &into)
{
    long number = 0;
    if (!read_whole(value, number) || number < lowest || number > highest)
        usage_error("--" + name + " needs a whole number" + what + " from " + std::to_string(lowest) + " to " +
                    std::to_string(highest) + ", not '" + value + "'");
    into = (int)number;
}

void set_ms(const std::string &name, const std::string &value, std::uint64_t &into)
{
    double ms = 0;
    // read_decimal admits no sign, so 0 is the least value and only the upper bound needs a test.
    if (!read_decimal(value, ms) || ms > 1000)
        usage_error("--" + name + " needs milliseconds from 0 to 1000, as a decimal number like 1 or 0.5, not '" +
                    value + "'");
    into = microseconds(ms, 1000.0);
}

// The --at items wait until every option is read.
std::vector<std::string> at_items;

// A row's index in this array is the code getopt_long returns for it, and read_options indexes
// back into the array with that code; rows with no name are headings that only --help prints.
const OptionRow option_rows[] = {
    {nullptr, nullptr,
     "Outputs (any number of them; each goes into a folder that exists and that\n"
     "you can write to, and appears only when the whole capture is done):", nullptr},
    {"video", "FILE.mp4",
     "H.264 video with the soundtrack (AAC), via\n"
     "ffmpeg; converted and tagged as BT.709,\n"
     "limited range, 4:2:0",
     nullptr, Path::output_file, &Options::video},
    {"lossless", "FILE.mkv",
     "an archive copy: FFV1 video in Matroska whose\n"
     "decoded frames are the PNG frames exactly, with\n"
     "the soundtrack in FLAC",
     nullptr, Path::output_file, &Options::lossless, ".mkv",
     "only Matroska holds the lossless copy (FFV1 and FLAC)"},
    {"frames", "DIR",
     "a PNG per output frame, DIR/frame_00000.png on;\n"
     "DIR is made if it does not exist",
     nullptr, Path::output_folder, &Options::frames},
    {"at", "LIST",
     "with --frames: only the frames at these times,\n"
     "comma-separated, each either seconds from the\n"
     "start (12.5, less than 31.5) or SLOT:SECONDS\n"
     "into a scene that plays (4:1.6; slots 0 to 5\n"
     "and 7), within it. A time gives the frame shown\n"
     "then, the last that began at or before it; its\n"
     "PNG is named by the time: at_12.500s.png,\n"
     "scene4_at_1.600s.png",
     [](Options &, const std::string &, const std::string &v) {
         // Repeated --at options add to the same list, so "--at 1 --at 2,3" gives three items.
         for (const std::string &item : split(v, ','))
             at_items.push_back(item);
     }},
    {"contact-sheet", "FILE", "one PNG with a labelled still from each scene",
     nullptr, Path::output_file, &Options::contact_sheet},
    {"soundtrack", "FILE.wav", "the mixed soundtrack on its own",
     nullptr, Path::output_file, &Options::soundtrack},
    {"timeline", "FILE", "when the music, each sample and each scene started",
     nullptr, Path::output_file, &Options::timeline},
    {"flip-hashes", "FILE",
     "one line per flip the demo made, NUMBER MS HASH,\n"
     "for example \"1 507.000 0a3cbc40173dbbd6\":\n"
     "NUMBER counts from 1, MS is the flip's virtual\n"
     "time in milliseconds, HASH is FNV-1a 64-bit (16\n"
     "lowercase hex digits) over the R, G, B bytes of\n"
     "every pixel of the 640x480 frame, rows top to\n"
     "bottom, left to right",
     nullptr, Path::output_file, &Options::flip_hashes},
    {nullptr, nullptr, "\nSize (the PNG frames, the video and the lossless copy):", nullptr},
    {"scale", "N",
     "enlarge the frame N times, 1 to 6, each pixel\n"
     "to N x N (default 1)",
     [](Options &o, const std::string &name, const std::string &v) { set_whole(name, v, 1, 6, "", o.scale); }},
    {"size", "1080p|2160p",
     "a 16:9 picture of that height, the frame in its\n"
     "middle enlarged by the largest whole scale that\n"
     "fits, black around it (1080p: 1280x960 in\n"
     "1920x1080; 2160p: 2560x1920 in 3840x2160)",
     [](Options &o, const std::string &name, const std::string &v) {
         if (v == "1080p")
             o.size = 1080;
         else if (v == "2160p")
             o.size = 2160;
         else
             usage_error("--" + name + " needs 1080p or 2160p, not '" + v + "'");
     }},
    {nullptr, nullptr, "\nSettings:", nullptr},
    {"fps", "N", "output frame rate, a whole number from 1 to\n1000 (default 60)",
     [](Options &o, const std::string &name, const std::string &v) {
         set_whole(name, v, 1, 1000, " of frames per second", o.settings.fps);
     }},
    {"pass-ms", "X",
     "virtual time one pass of the main loop takes on\n"
     "top of its 1 ms wait, 0 to 1000 (default 1)",
     [](Options &o, const std::string &name, const std::string &v) { set_ms(name, v, o.settings.clock.pass_us); }},
    {"flip-ms", "X", "virtual time a flip takes, 0 to 1000 (default 2)",
     [](Options &o, const std::string &name, const std::string &v) { set_ms(name, v, o.settings.clock.flip_us); }},
    {"media", "DIR", "the pictures and sounds (default\n" CAPTURE_MEDIA_DIR ")",
     nullptr, Path::input_folder, &Options::media},
    {"png-level", "N", "zlib level of the frame PNGs, 0 to 9\n(default 6)",
     [](Options &o, const std::string &name, const std::string &v) { set_whole(name, v, 0, 9, "", o.png_level); }},
    {"help", nullptr, "this text", nullptr},
};

// Help lines line up at column 26: "  --contact-sheet FILE" is 22 characters and gets 4 spaces,
// and a head of 26 or more sits on a line of its own with its text starting on the next.
void print_help()
{
    std::string text =
        "usage: capture [options]\n"
        "Plays the whole demo headless on a virtual clock and writes what it shows\n"
        "and plays, frame for frame. Two runs with the same options give the same\n"
        "frames, byte for byte.\n"
        "\n";
    for (const OptionRow &row : option_rows) {
        if (row.name == nullptr) {
            text += std::string(row.help) + "\n";
            continue;
        }
        std::string head = std::string("  --") + row.name + (row.value ? std::string(" ") + row.value : "");
        std::vector<std::string> lines = split(row.help, '\n');
        for (size_t i = 0; i < lines.size(); i++) {
            std::string left = i == 0 ? head : "";
            if (left.size() >= 26) {
                text += left + "\n";
                left = "";
            }
            text += left + std::string(26 - left.size(), ' ') + lines[i] + "\n";
        }
    }
    text +=
        "\n"
        "On a terminal a line shows how far it has come. Ctrl-C or SIGTERM stops\n"
        "the capture; it then removes what it had written so far and exits with\n"
        "status 130 (SIGINT) or 143 (SIGTERM).\n";
    std::fputs(text.c_str(), stdout);
}

AtItem read_at_item(const std::string &item, std::uint64_t length_us)
{
    // A plain number is checked against the capture length here; for SLOT:SECONDS only the form is
    // checked here, and the offset is checked against its scene by the dry run.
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
                        playback::time_text(length_us, playback::TimeUnit::s, 0));
        return at;
    }
    if (parts.size() == 2 && read_whole(parts[0], slot) && read_decimal(parts[1], seconds)) {
        // A slot above 1000 is cut to 1000 before the int cast.
        at.slot = (int)std::min(slot, 1000L);
        at.us = microseconds(seconds, 1e6);
        return at;
    }
    usage_error("--at: cannot read '" + item + "'; " + accepted);
}

}  // namespace

// Lists only single-file outputs, each with the value given, empty when its option was absent; the
// --frames folder and the --media input are not listed.
std::vector<Destination> output_files(const Options &o)
{
    std::vector<Destination> files;
    for (const OptionRow &row : option_rows) {
        if (row.path == Path::output_file)
            files.push_back({"--" + std::string(row.name), o.*row.field, row.extension, row.why});
    }
    return files;
}

Options read_options(int argc, char **argv)
{
    Options o;
    o.media = CAPTURE_MEDIA_DIR;
    std::vector<option> table;
    for (const OptionRow &row : option_rows) {
        if (row.name != nullptr)
            table.push_back({row.name, row.value ? required_argument : no_argument, nullptr,
                             (int)(&row - option_rows)});
    }
    table.push_back({nullptr, 0, nullptr, 0});

    const std::string see = " (capture --help lists the options)";
    // opterr = 0 silences getopt's own messages, and the leading ':' in ":h" makes a missing value
    // return ':' instead of '?'.
    opterr = 0;
    int index = 0;
    int found;
    while ((found = getopt_long(argc, argv, ":h", table.data(), &index)) != -1) {
        std::string given = argv[optind - 1];
        // The one option that neither sets nor names anything is --help.
        if (found == 'h' || (found >= 0 && found < (int)(sizeof option_rows / sizeof option_rows[0]) &&
                             option_rows[found].set == nullptr && option_rows[found].field == nullptr)) {
            // Help is printed and the program exits as soon as the option is met, before any later
            // option or the checks below.
            print_help();
            std::exit(0);
        }
        if (found == ':')
            usage_error(given.substr(0, given.find('=')) + " needs a value" + see);
        if (found == '?')
            usage_error("unknown option '" + given + "'" + see);
        const OptionRow &row = option_rows[found];
        // Field rows keep the text as given; it is made absolute only after all options are read.
        if (row.field != nullptr)
            o.*row.field = optarg;
        else
            row.set(o, row.name, optarg ? optarg : "");
    }
    // getopt_long moves arguments that are not options to the end, so any that remain start at
    // optind.
    if (optind < argc)
        usage_error(std::string("unexpected '") + argv[optind] + "'; every option begins with --" + see);

    std::string outputs;
    bool any = false;
    // Folder outputs count as well: --frames on its own is enough to write something.
    for (const OptionRow &row : option_rows) {
        if (row.path == Path::output_file || row.path == Path::output_folder) {
            outputs += std::string(outputs.empty() ? "" : ", ") + "--" + row.name;
            any = any || !(o.*row.field).empty();
        }
    }
    if (!any)
        usage_error("nothing to write: give at least one of " + outputs);
    // A plain time at or past length_us stops here; slot times wait for the dry run.
    for (const std::string &item : at_items)
        o.at.push_back(read_at_item(item, o.settings.length_us));
    if (!o.at.empty() && o.frames.empty())
        usage_error("--at chooses which frames --frames writes; give --frames DIR too");
    // Both stay 0 unless given, so 0 means unset; with neither given the scale is 1.
    if (o.scale != 0 && o.size != 0)
        usage_error("--scale and --size both set the size; give one of them");
    o.geometry = o.size != 0 ? sized_geometry(o.size) : scaled_geometry(o.scale != 0 ? o.scale : 1);

    // The demo runs in the media folder: paths given here are from where we are.
    for (const OptionRow &row : option_rows) {
        // Every string field is a path, so each one given is made absolute from the working
        // directory and normalised: "out/../a.mp4" becomes a.mp4 directly under it.
        if (row.field != nullptr && !(o.*row.field).empty())
            o.*row.field = fs::absolute(o.*row.field).lexically_normal().string();
    }
    return o;
}

}  // namespace capture
