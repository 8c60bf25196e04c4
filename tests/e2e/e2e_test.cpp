// The real demo binary: headless for its whole run, and the ways it refuses
// to start (no display, no video mode, not in its media folder).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

struct DemoRun {
    int status;
    std::string output;  // standard output
    std::string errors;  // standard error
    double seconds;
};

// A fresh empty folder under /tmp, removed with everything in it at the end.
struct Scratch {
    Scratch()
    {
        char name[] = "/tmp/demo-e2e-XXXXXX";
        path = mkdtemp(name) ? name : "";
    }
    ~Scratch()
    {
        if (!path.empty())
            fs::remove_all(path);
    }
    std::string path;
};

std::string read_all(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Runs the demo (the build's, or `binary`) in `folder` with the given
// environment settings (env(1) arguments, after DISPLAY is taken away).
DemoRun run_demo(const std::string &environment, const std::string &folder = MEDIA_DIR,
                 const std::string &binary = DEMO_BINARY)
{
    Scratch scratch;
    std::string errors = scratch.path + "/stderr";
    std::string command = "cd '" + folder + "' && env -u DISPLAY " + environment + " '" + binary + "' 2>'" +
                          errors + "'";
    auto start = std::chrono::steady_clock::now();
    DemoRun run{-1, "", "", 0};
    FILE *pipe = popen(command.c_str(), "r");
    if (pipe == NULL)
        return run;
    char buffer[256];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        run.output.append(buffer, n);
    run.status = pclose(pipe);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.errors = read_all(errors);
    return run;
}

// The status of a run that exited by itself, or -1.
int exit_status(const DemoRun &run)
{
    return WIFEXITED(run.status) ? WEXITSTATUS(run.status) : -1;
}

void expect_full_run(const DemoRun &run)
{
    EXPECT_EQ(exit_status(run), 0) << run.errors;
    const std::string &output = run.output;

    std::vector<std::string> lines;
    size_t at = 0;
    while (at < output.size()) {
        size_t end = output.find('\n', at);
        ASSERT_NE(end, std::string::npos) << "every line ends with a newline";
        lines.push_back(output.substr(at, end - at));
        at = end + 1;
    }
    ASSERT_GE(lines.size(), 2u) << output;
    EXPECT_EQ(lines.front(), "jee");
    unsigned long last = 0;
    for (size_t i = 1; i < lines.size(); i++) {
        unsigned long tick = std::stoul(lines[i]);
        EXPECT_EQ(std::to_string(tick), lines[i]);
        EXPECT_GE(tick, last);
        last = tick;
    }
    // The music line, a tick line at each of the six scene changes, and
    // the final one past the limit.
    EXPECT_EQ(lines.size(), 8u) << output;
    EXPECT_GT(last, 31500u);
    EXPECT_LT(last, 32500u);
    // The tick count runs from SDL's start, a moment after the process's.
    EXPECT_GT(run.seconds, 31.4);
    EXPECT_LT(run.seconds, 40.0);
}

}  // namespace

TEST(EndToEnd, PlaysItsFullRunHeadlessAndExitsCleanly)
{
    DemoRun run = run_demo("SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy");
    expect_full_run(run);
    EXPECT_EQ(run.errors, "");
}

// SDL left to find a sound device itself (SDL_AUDIODRIVER unset) where
// there is none: no card and no sound server. This machine and CI have
// none; the settings make sure of it on one that has.
const std::string NO_SOUND_DEVICE =
    "-u SDL_AUDIODRIVER PULSE_SERVER=/nonexistent PIPEWIRE_REMOTE=/nonexistent ALSA_CARD=/nonexistent ";

// The lines of a text, each without its newline; the text must end with one.
std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    EXPECT_TRUE(text.empty() || text.back() == '\n') << text;
    return lines;
}

// One full run carries two damages: no sound device, and a picture missing
// (slot 8, which no scene draws, so the run is the same apart from the
// lines). Standard error holds our two lines and nothing from the sound
// libraries: the silent line first, with SDL's reason, then the picture's.
TEST(EndToEnd, WithoutASoundDeviceOrOnePicturePlaysOnScheduleAndSaysSoInOneLineEach)
{
    Scratch media;
    for (const auto &entry : fs::directory_iterator(MEDIA_DIR))
        fs::copy_file(entry.path(), media.path + "/" + entry.path().filename().string());
    fs::remove(media.path + "/lumova3.jpg");

    DemoRun run = run_demo(NO_SOUND_DEVICE + "SDL_VIDEODRIVER=dummy", media.path);
    expect_full_run(run);
    std::vector<std::string> lines = lines_of(run.errors);
    ASSERT_EQ(lines.size(), 2u) << run.errors;
    const std::string silent_start = "demo: no sound device could be opened (";
    const std::string silent_end =
        "), so the demo plays silent; LUMOVA_DEBUG=1 shows the sound library's own messages";
    EXPECT_EQ(lines[0].rfind(silent_start, 0), 0u) << lines[0];
    ASSERT_GT(lines[0].size(), silent_start.size() + silent_end.size()) << "SDL's reason is named: " << lines[0];
    EXPECT_EQ(lines[0].substr(lines[0].size() - silent_end.size()), silent_end) << lines[0];
    EXPECT_EQ(lines[1], "demo: cannot load the picture lumova3.jpg from " + fs::canonical(media.path).string() +
                            ": Couldn't open lumova3.jpg");
}

// The line must be the only one: each case says what it expects in it.
void expect_one_line_and_status_one(const DemoRun &run, const std::vector<std::string> &words)
{
    EXPECT_EQ(exit_status(run), 1);
    EXPECT_EQ(run.output, "") << "nothing on standard output when the run never starts";
    ASSERT_FALSE(run.errors.empty());
    EXPECT_EQ(run.errors.find('\n'), run.errors.size() - 1) << run.errors;
    for (const std::string &w : words)
        EXPECT_NE(run.errors.find(w), std::string::npos) << w << " in " << run.errors;
    EXPECT_LT(run.seconds, 10.0) << "it stops at once, not after a run";
}

TEST(EndToEnd, WithoutAUsableDisplaySaysSoOnStandardErrorAndExitsWithOne)
{
    DemoRun run = run_demo("SDL_VIDEODRIVER=no-such-video-driver SDL_AUDIODRIVER=dummy");
    expect_one_line_and_status_one(run, {"cannot set the 640x480 32-bit video mode"});
}

// No DISPLAY, no WAYLAND_DISPLAY, no SDL_VIDEODRIVER: SDL would play on a
// driver that shows nothing. Nor XDG_RUNTIME_DIR, as outside a login
// session, where Wayland's library complains, nor a sound device, where
// ALSA's does: the line that says what to do is the first and only one.
TEST(EndToEnd, WithNoDisplayAtAllSaysWhatToDoFirstAndExitsWithOne)
{
    // SDL's software renderer: its OpenGL one would load a GL driver that is
    // unloaded at exit, whose leftovers the leak checker cannot place.
    DemoRun run = run_demo("-u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u XDG_RUNTIME_DIR " + NO_SOUND_DEVICE +
                           "SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=software");
    expect_one_line_and_status_one(run, {"demo: there is no display", "DISPLAY", "WAYLAND_DISPLAY",
                                         "SDL_VIDEODRIVER=dummy"});
    EXPECT_EQ(run.errors.rfind("demo: there is no display", 0), 0u) << run.errors;
}

// The libraries' own messages are kept, for finding the real cause: with
// LUMOVA_DEBUG=1 ALSA's reach standard error, ahead of our line.
TEST(EndToEnd, WithLumovaDebugTheSoundLibrarysOwnMessagesComeThrough)
{
    DemoRun run = run_demo("-u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " + NO_SOUND_DEVICE +
                           "LUMOVA_DEBUG=1 SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=software");
    EXPECT_EQ(exit_status(run), 1);
    std::vector<std::string> lines = lines_of(run.errors);
    ASSERT_GE(lines.size(), 2u) << run.errors;
    EXPECT_EQ(lines.front().rfind("ALSA lib ", 0), 0u) << run.errors;
    EXPECT_EQ(lines.back().rfind("demo: there is no display", 0), 0u) << run.errors;
}

// Started in the checkout, one folder above the media: the line names the
// folder and says how to start it there, or through play.sh.
TEST(EndToEnd, OutsideItsMediaFolderSaysHowToStartItAndExitsWithOne)
{
    fs::path media = fs::canonical(MEDIA_DIR);
    std::string root = media.parent_path().string();
    std::string binary = fs::canonical(DEMO_BINARY).lexically_relative(media).string();
    DemoRun run = run_demo(NO_SOUND_DEVICE + "SDL_VIDEODRIVER=dummy", root);
    expect_one_line_and_status_one(run, {"demo: not one of the twelve pictures is in " + root + " ",
                                         "not the demo's media folder",
                                         "cd " + media.string() + " && " + binary,
                                         "play it with " + root + "/play.sh"});
}

// Started in a checkout's own media folder that has lost its pictures (its
// sounds are still there): the advice is to restore them, not to go to the
// folder it is already in. The checkout is a copy of the demo in a build
// folder beside play.sh and media/.
TEST(EndToEnd, InItsCheckoutsMediaFolderWithoutItsPicturesSaysToRestoreThem)
{
    Scratch checkout;
    std::string root = fs::canonical(checkout.path).string(), media = root + "/media";
    fs::create_directory(root + "/build");
    fs::create_directory(media);
    fs::copy_file(DEMO_BINARY, root + "/build/demo");
    std::ofstream(root + "/play.sh") << "#!/bin/sh\n";
    for (const auto &entry : fs::directory_iterator(MEDIA_DIR)) {
        std::string ext = entry.path().extension().string();
        if (ext == ".wav" || ext == ".mp3")
            fs::copy_file(entry.path(), media + "/" + entry.path().filename().string());
    }
    DemoRun run = run_demo(NO_SOUND_DEVICE + "SDL_VIDEODRIVER=dummy", media, root + "/build/demo");
    expect_one_line_and_status_one(run, {"demo: not one of the twelve pictures is in " + media + " ",
                                         "the checkout's media folder has lost its pictures: restore them with "
                                         "git checkout -- " + media + "\n"});
    EXPECT_EQ(run.errors.find("not the demo's media folder"), std::string::npos) << run.errors;
}
