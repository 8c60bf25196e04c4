// Where the outputs go, and how a capture ends. Every output is checked
// before the demo starts; each is then written under a hidden name beside
// its own (the frame PNGs in a hidden folder inside theirs) and gets its own
// name only when the whole capture is done. A capture that fails or is
// stopped removes what it had written, so it leaves nothing that looks like
// a result.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace capture {

// A mistake in the request, found before anything is written: one line on
// standard error, status 2.
[[noreturn]] void usage_error(const std::string &message);
// A failure once the capture runs: one line, what was written goes, status 1.
// A failure that a stop signal caused (a child ended by it, a write cut
// short) is the stop.
[[noreturn]] void fail(const std::string &message);
// Ctrl-C or SIGTERM: what was written goes, one line, status 128 + signal.
[[noreturn]] void stopped();
void stop_if_asked();
// Runs before the partial output is removed, when the capture gives up:
// for what must end first (threads that write, encoders that run).
void on_give_up(std::function<void()> action);

// An output file and the option that names it; some must be of one kind
// (an extension), for the reason given.
struct Destination {
    std::string option;
    std::string path;
    std::string extension = "";
    std::string why = "";
};

// Checks, before anything is written, that each output can be made where it
// is asked for (a file into an existing folder that can be written to; the
// frames folder, or the nearest existing folder above it) and that no two
// share a name. The media folder must exist.
void check_destinations(const std::vector<Destination> &files, const std::string &frames, const std::string &media);

// From here on whatever the capture leaves is removed at exit unless
// commit() ran: makes the scratch folder (in TMPDIR) and the frames' folder.
void start_staging(const std::string &frames);
// Scratch space, removed at exit in any case.
const std::filesystem::path &scratch();
// The hidden name a file output is written under until commit().
std::string pending(const std::string &path);
// The hidden folder the frame PNGs are written into until commit().
const std::filesystem::path &frames_stage();
// Gives every output its own name, the frames last. Stop signals wait until
// all are in place: a capture is either wholly there or not at all.
void commit(const std::string &frames);

}  // namespace capture
