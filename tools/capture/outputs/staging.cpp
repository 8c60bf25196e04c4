/*
 * Holds, in file-level state, everything a capture has written so far: the scratch folder, the
 * hidden names of pending files, the frames staging folder, the folders it created, and the
 * give-up actions. check_destinations runs before anything is written. start_staging then
 * registers the cleanup with atexit and creates the folders, and the writers use scratch(),
 * pending() and frames_stage(). commit() renames everything into place and sets committed. fail(),
 * stopped() and a normal exit all go through remove_partial_output, which deletes only the scratch
 * folder once committed is set.
 */
#include "staging.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "recording/interrupt.h"

namespace fs = std::filesystem;

namespace capture {

namespace {

fs::path scratch_folder;
// Outputs written whole under a temporary name beside their own.
struct PendingFile {
    std::string temp, final;
};
std::vector<PendingFile> pending_files;
fs::path frames_folder_stage;
// Folders made for --frames, outermost first.
std::vector<fs::path> made_folders;
bool committed = false;
std::vector<std::function<void()>> give_up_actions;

// Swapping empties the list before any action runs. If an action fails, re-entering give_up finds
// nothing left to run.
void give_up()
{
    // Each action runs once, even when a failure inside one leads here again.
    std::vector<std::function<void()>> actions;
    actions.swap(give_up_actions);
    for (auto &action : actions)
        action();
}

// Give-up actions run first, so threads and encoders stop before their files are removed. The
// scratch folder goes in every case.
void remove_partial_output()
{
    give_up();
    std::error_code ignored;
    if (!scratch_folder.empty())
        fs::remove_all(scratch_folder, ignored);
    if (committed)
        return;
    for (const PendingFile &file : pending_files)
        fs::remove(file.temp, ignored);
    if (!frames_folder_stage.empty())
        fs::remove_all(frames_folder_stage, ignored);
    // Removed innermost first. A folder that already holds other files cannot be removed, and it
    // stays.
    for (auto it = made_folders.rbegin(); it != made_folders.rend(); ++it)
        fs::remove(*it, ignored);  // only if still empty
}

// Ends the process once what it wrote is gone and its line is out. Not
// through exit(): a capture may end while the demo plays, with SDL's sound
// thread still calling into libraries that exit() would unload under it.
[[noreturn]] void end_now(int status)
{
    std::cout.flush();
    std::fflush(stdout);
    std::fflush(stderr);
    // _Exit skips atexit handlers, which is why every caller has already removed its partial
    // output.
    std::_Exit(status);
}

bool can_write_into(const fs::path &folder)
{
    // Write permission lets new entries be added to the folder, and search permission lets them be
    // reached.
    return access(folder.c_str(), W_OK | X_OK) == 0;
}

void check_file_destination(const Destination &output)
{
    const std::string &option = output.option, &path = output.path;
    const std::string accepted = "give a file in an existing folder that you can write to";
    fs::path file(path);
    std::error_code error;
    // A path ending in a separator, such as "out/", has no filename and counts as a folder.
    if (!file.has_filename() || fs::is_directory(file, error))
        usage_error(option + " " + path + ": that is a folder; " + accepted);
    if (!output.extension.empty() && file.extension() != output.extension)
        usage_error(option + " " + path + ": " + output.why + "; give a FILE" + output.extension);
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
    // Walks up to the nearest folder that exists. For "a/b/c" where only "a" exists, this tries
    // "a/b" and then "a". The walk stops at the root or at an empty path.
    while (!existing.empty() && !fs::exists(existing, error) && existing != existing.root_path())
        existing = existing.parent_path();
    if (!fs::is_directory(existing, error))
        usage_error("--frames " + path + ": " + existing.string() + " is not a folder; " + accepted);
    if (!can_write_into(existing))
        usage_error("--frames " + path + ": cannot make it, the folder " + existing.string() +
                    " cannot be written to; " + accepted);
}

void make_frames_folder(const std::string &path)
{
    // Made from the outermost missing folder in.
    std::vector<fs::path> missing;
    std::error_code error;
    // Collected innermost first. For "out/run/frames" where only "out" exists, missing is
    // [out/run/frames, out/run], and those are created in reverse.
    for (fs::path folder(path); !folder.empty() && !fs::exists(folder, error); folder = folder.parent_path()) {
        missing.push_back(folder);
        if (folder == folder.parent_path())
            break;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        // A false return with no error means the folder already exists, which is accepted.
        if (!fs::create_directory(*it, error) && error)
            fail("cannot make " + it->string() + ": " + error.message());
        made_folders.push_back(*it);
    }
    // The hidden stage is named after the process ID and sits inside the frames folder, so the
    // renames in commit stay within one file system.
    frames_folder_stage = fs::path(path) / (".capture-" + std::to_string(getpid()));
    fs::create_directory(frames_folder_stage, error);
    if (error)
        fail("cannot make " + frames_folder_stage.string() + ": " + error.message());
}

}  // namespace

void usage_error(const std::string &message)
{
    std::fprintf(stderr, "capture: %s\n", message.c_str());
    std::exit(2);
}

void stopped()
{
    // The exit status is 128 plus the signal number, so SIGINT (2) gives 130.
    int signal = stop_signal();
    remove_partial_output();
    std::fprintf(stderr, "capture: stopped by %s; removed what it had written, no output was made\n",
                 signal_name(signal));
    end_now(128 + signal);
}

void stop_if_asked()
{
    if (stop_signal() != 0)
        stopped();
}

void fail(const std::string &message)
{
    // A failure that happens after a stop signal is reported as that stop.
    stop_if_asked();
    remove_partial_output();
    std::fprintf(stderr, "capture: %s\n", message.c_str());
    end_now(1);
}

void on_give_up(std::function<void()> action)
{
    give_up_actions.push_back(std::move(action));
}

void check_destinations(const std::vector<Destination> &files, const std::string &frames, const std::string &media)
{
    std::error_code error;
    if (!fs::is_directory(media, error))
        usage_error("--media " + media + ": there is no such folder; give the folder with the demo's pictures "
                    "and sounds");
    std::vector<Destination> all;
    for (const Destination &file : files) {
        if (!file.path.empty()) {
            check_file_destination(file);
            all.push_back(file);
        }
    }
    if (!frames.empty()) {
        check_frames_destination(frames);
        all.push_back({"--frames", frames});
    }
    // Every pair is compared as written. Two spellings of the same file, such as "a.png" and
    // "./a.png", are not recognized as the same.
    for (size_t i = 0; i < all.size(); i++) {
        for (size_t j = i + 1; j < all.size(); j++) {
            if (all[i].path == all[j].path)
                usage_error(all[i].option + " and " + all[j].option + " both name " + all[i].path +
                            "; give each output a name of its own");
        }
    }
}

void start_staging(const std::string &frames)
{
    // Registered first, so a normal exit that never reached commit still removes what was written.
    std::atexit(remove_partial_output);
    std::string scratch_template = (fs::temp_directory_path() / "capture.XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place, through the string's writable buffer.
    if (mkdtemp(scratch_template.data()) == nullptr)
        fail("cannot make a scratch folder in " + fs::temp_directory_path().string());
    scratch_folder = scratch_template;
    if (!frames.empty())
        make_frames_folder(frames);
}

const fs::path &scratch()
{
    return scratch_folder;
}

std::string pending(const std::string &path)
{
    // Hidden, beside its own name (so the final rename stays in one file
    // system), with the same extension.
    fs::path file(path);
    // With PID 4321, "out/demo.mp4" becomes "out/.capture-4321-demo.mp4".
    std::string temp =
        (file.parent_path() / (".capture-" + std::to_string(getpid()) + "-" + file.filename().string())).string();
    pending_files.push_back({temp, path});
    return temp;
}

const fs::path &frames_stage()
{
    return frames_folder_stage;
}

void commit(const std::string &frames)
{
    stop_if_asked();
    // Stop signals are held until every rename is done.
    HoldStopSignals hold;
    std::error_code error;
    for (const PendingFile &file : pending_files) {
        fs::rename(file.temp, file.final, error);
        if (error)
            fail("cannot put " + file.final + " in place: " + error.message());
    }
    if (!frames_folder_stage.empty()) {
        std::vector<fs::path> files;
        // Entries are listed completely before any is moved, so the renames cannot disturb the
        // directory iteration.
        for (const fs::directory_entry &entry : fs::directory_iterator(frames_folder_stage, error))
            files.push_back(entry.path());
        for (const fs::path &file : files) {
            fs::rename(file, fs::path(frames) / file.filename(), error);
            if (error)
                fail("cannot put " + file.filename().string() + " in " + frames + ": " + error.message());
        }
        // The stage is empty after the moves, so removing it needs no recursion.
        fs::remove(frames_folder_stage, error);
    }
    // From here on, remove_partial_output keeps the outputs and deletes only the scratch folder.
    committed = true;
    // Nothing is given up any more: what the actions would end is done.
    give_up_actions.clear();
}

}  // namespace capture
