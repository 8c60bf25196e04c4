// The start-up, the main loop's cadence and limit, quitting, shut-down and
// loading, driven through the real demo_main under the scripted clock.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/catalogue.h"
#include "runtime/globals.h"
#include "runtime/runtime.h"
#include "scenes/scenes.h"
#include "support/helpers.h"

namespace {

// What the stand-in scene saw on each of its calls.
std::vector<long> flips_seen;

void counting_scene()
{
    flips_seen.push_back(fake::flips);
}

class MainLoop : public ::testing::Test {
protected:
    void SetUp() override
    {
        fake::reset();
        demo_reset();
        flips_seen.clear();
        for (int i = 0; i < 8; i++)
            skenet[i] = counting_scene;
    }
    void TearDown() override { demo_reset(); }

    // Runs the demo in a folder that holds 1x1 stand-ins for the twelve
    // pictures (or only for slot `only`) and no sounds, so it runs silent;
    // `with_pictures` false leaves the folder empty, as outside the media
    // folder.
    int run(bool with_pictures = true, int only = -1)
    {
        for (int i = 0; with_pictures && i < picture_count; i++) {
            const std::string name = picture_catalogue[i].file;
            if (only < 0 || i == only)
                std::filesystem::copy_file(
                    std::string(SOURCE_DIR) + "/tests/fixtures/one_pixel" + name.substr(name.rfind('.')),
                    folder.file(name));
        }
        InDir here(folder.path());
        fake::CaptureCout out;
        testing::internal::CaptureStderr();
        int status = demo_main();
        errors = testing::internal::GetCapturedStderr();
        output = out.text();
        return status;
    }

    TempDir folder;
    std::string output;
    std::string errors;
};

TEST_F(MainLoop, StartsUpInOrderAndFlipsOnPassThreeThenEverySecondPass)
{
    // Escape goes down after the eighth pass's delay: the ninth pass ends it.
    int passes = 0;
    fake::on_delay = [&](Uint32 ms) {
        if (ms == 1 && ++passes == 8)
            fake::escape_down = true;
    };
    EXPECT_EQ(run(), 0);

    // 44100 Hz, signed 16-bit little-endian stereo, 1024-frame buffer: a
    // larger buffer would make every sample late against the picture.
    EXPECT_EQ(fake::audio_opens, (std::vector<fake::AudioOpen>{{44100, 0x8010, 2, 1024}}));
    EXPECT_EQ(fake::cursor_calls, (std::vector<int>{0})) << "no pointer over the full-screen demo";
    EXPECT_EQ(fake::delays.front(), 500u);
    EXPECT_EQ(temp3, 500u) << "the first scene clock starts after the wait and loading";
    EXPECT_EQ(fake::music_volume, 25);
    EXPECT_EQ(fake::fade_calls, 1);
    EXPECT_EQ(fake::fade_loops, -1);
    EXPECT_EQ(fake::fade_ms, 2000);
    // Flips done before each scene call: pass 3 is the first to show its frame.
    EXPECT_EQ(flips_seen, (std::vector<long>{0, 0, 0, 1, 1, 2, 2, 3, 3}));
    EXPECT_EQ(fake::flips, 4);  // passes 3, 5, 7 and 9
    EXPECT_EQ(output, "eimetsaa\n") << "a quit is not followed by the final tick line";
    EXPECT_EQ(errors, "");
}

// The scenes draw over what the screen holds. A fresh screen's pixels are
// whatever SDL gives; the fake SDL gives a screen full of a pattern, so a
// screen left as it came is not black.
bool screen_was_black;

void looking_scene()
{
    std::vector<Uint32> words = screen_words();
    screen_was_black = std::all_of(words.begin(), words.end(), [](Uint32 w) { return w == 0; });
    paalla = 0;
}

TEST_F(MainLoop, TheFirstSceneFindsTheScreenBlack)
{
    screen_was_black = false;
    skenet[0] = looking_scene;
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(screen_was_black);
}

// One picture is enough to play, whichever slot it is: the demo goes
// without the other eleven, one line each.
class OnlyOnePicture : public MainLoop, public ::testing::WithParamInterface<int> {};

TEST_P(OnlyOnePicture, IsEnoughToPlay)
{
    const int only = GetParam();
    fake::escape_down = true;  // one pass is enough
    EXPECT_EQ(run(true, only), 0);
    EXPECT_EQ(output, "eimetsaa\n");
    EXPECT_EQ(flips_seen.size(), 1u) << "the first scene ran";
    std::string folder_name = std::filesystem::canonical(folder.path()).string();
    std::string expected;
    for (int i = 0; i < picture_count; i++) {
        if (i != only)
            expected += std::string("demo: cannot load the picture ") + picture_catalogue[i].file + " from " +
                        folder_name + ": Couldn't open " + picture_catalogue[i].file + "\n";
    }
    EXPECT_EQ(errors, expected);
    for (int i = 0; i < picture_count; i++)
        EXPECT_EQ(kuvat[i] != nullptr, i == only) << "slot " << i;
}

INSTANTIATE_TEST_SUITE_P(Slots, OnlyOnePicture, ::testing::Range(0, picture_count),
                         [](const ::testing::TestParamInfo<int> &slot) { return "slot" + std::to_string(slot.param); });

TEST_F(MainLoop, OutsideTheMediaFolderSaysSoAndExitsWithOneBeforeTheVideoMode)
{
    EXPECT_EQ(run(false), 1);
    EXPECT_EQ(output, "") << "no music line: the run never starts";
    EXPECT_EQ(errors.find('\n'), errors.size() - 1) << "one line: " << errors;
    std::string folder_name = std::filesystem::canonical(folder.path()).string();
    EXPECT_NE(errors.find(" in " + folder_name + " "), std::string::npos) << errors;
    EXPECT_NE(errors.find("media folder"), std::string::npos) << errors;
    EXPECT_NE(errors.find("play.sh"), std::string::npos) << "the tests run in a checkout: " << errors;
    // Straight to shut-down, before the video mode: no window, no wait.
    EXPECT_EQ(screen, nullptr);
    EXPECT_TRUE(fake::delays.empty());
    EXPECT_TRUE(flips_seen.empty());
    EXPECT_EQ(fake::flips, 0);
    EXPECT_EQ(fake::fade_calls, 0);
    EXPECT_EQ(metsa, nullptr) << "the sounds are not loaded";
}

TEST_F(MainLoop, ClockAlreadyPastTheLimitCallsTheSceneOnceAndNeverFlips)
{
    fake::set_clock(40000);
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(flips_seen.size(), 1u);
    EXPECT_EQ(fake::flips, 0);
    // 40000 + 500 ms wait + the pass's 1 ms delay.
    EXPECT_EQ(output, "eimetsaa\n40501\n");
}

TEST_F(MainLoop, RunsUntilTheTickCountPasses31500)
{
    EXPECT_EQ(run(), 0);
    // Passes start at 500, 501, ...; the pass that starts at 31500 delays to
    // 31501, which passes the limit: 31001 passes, 15500 frames shown.
    EXPECT_EQ(flips_seen.size(), 31001u);
    EXPECT_EQ(fake::flips, 15500);
    EXPECT_EQ(output, "eimetsaa\n31501\n");
    EXPECT_EQ(paalla, 0);
}

TEST_F(MainLoop, LimitPassedInTheQuitPassStillPrintsTheTickLine)
{
    fake::set_clock(31000);
    fake::queue_event(SDL_QUIT);
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(flips_seen.size(), 1u);
    EXPECT_EQ(output, "eimetsaa\n31501\n");
}

TEST_F(MainLoop, QueuedQuitTakesEffectWhenItReachesTheHeadOfTheQueue)
{
    fake::queue_event(SDL_KEYDOWN);
    fake::queue_event(SDL_MOUSEMOTION);
    fake::queue_event(SDL_QUIT);
    fake::queue_event(SDL_KEYUP);
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(flips_seen.size(), 3u);
    EXPECT_EQ(output, "eimetsaa\n");
}

TEST_F(MainLoop, EscapeHeldEndsTheRunInTheNextPassEvenWithEventsQueued)
{
    for (int i = 0; i < 10; i++)
        fake::queue_event(SDL_MOUSEMOTION);
    int passes = 0;
    fake::on_delay = [&](Uint32 ms) {
        if (ms == 1 && ++passes == 2)
            fake::escape_down = true;
    };
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(flips_seen.size(), 3u);
    EXPECT_EQ(fake::flips, 1);
}

TEST_F(MainLoop, UndisturbedRunPrintsTheMusicLineThenTheTickLines)
{
    // The real intro hands over to a slot that never ends: the run prints the
    // music line, the intro's tick line and the final tick line.
    skenet[0] = intro;
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(output, "eimetsaa\n3001\n31501\n");
    EXPECT_EQ(skene, 1);
}

TEST(VideoMode, NoUsableDriverPrintsOneLineAndExitsWithStatusOne)
{
    fake::reset();
    demo_reset();
    const char *old = getenv("SDL_VIDEODRIVER");
    std::string saved = old ? old : "";
    setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
    testing::internal::CaptureStderr();
    int status;
    {
        // In the media folder, which is looked for before the mode is set.
        InDir here(MEDIA_DIR);
        fake::CaptureCout out;
        status = demo_main();
        EXPECT_EQ(out.text(), "");
    }
    std::string err = testing::internal::GetCapturedStderr();
    setenv("SDL_VIDEODRIVER", saved.c_str(), 1);

    EXPECT_EQ(status, 1);
    EXPECT_EQ(fake::delays.size(), 0u) << "nothing after the failed mode set";
    ASSERT_FALSE(err.empty());
    EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line: " << err;
    EXPECT_NE(err.find("video mode"), std::string::npos) << err;
}

struct DriverCase {
    const char *asked;  // SDL_VIDEODRIVER, or null when unset
    int status;
};

void PrintTo(const DriverCase &c, std::ostream *out)
{
    *out << "SDL_VIDEODRIVER=" << (c.asked ? c.asked : "(unset)");
}

class NoDisplay : public MainLoop, public ::testing::WithParamInterface<DriverCase> {};

// With no display SDL falls back to its "offscreen" driver, which shows
// nothing: a failure unless SDL_VIDEODRIVER asked for it.
TEST_P(NoDisplay, OnlyAVideoDriverAskedForMayShowNothing)
{
    TempDir runtime_dir;  // as a login session has: no complaints from Wayland's library
    chmod(runtime_dir.path().c_str(), 0700);
    std::optional<std::string> driver;
    if (GetParam().asked != nullptr)
        driver = GetParam().asked;
    Env no_x("DISPLAY", std::nullopt), no_wayland("WAYLAND_DISPLAY", std::nullopt),
        runtime("XDG_RUNTIME_DIR", runtime_dir.path()), asked("SDL_VIDEODRIVER", driver);
    // SDL's software renderer: its OpenGL one would load a GL driver that is
    // unloaded at exit, whose leftovers the leak checker cannot place.
    Env renderer("SDL_RENDER_DRIVER", "software"), framebuffer("SDL_FRAMEBUFFER_ACCELERATION", "software");
    fake::escape_down = true;  // a run that starts ends after its first pass
    EXPECT_EQ(run(), GetParam().status);
    if (GetParam().status == 0) {
        EXPECT_EQ(output, "eimetsaa\n");
        EXPECT_EQ(errors, "");
        return;
    }
    EXPECT_EQ(output, "");
    EXPECT_TRUE(fake::delays.empty()) << "nothing after the mode set";
    EXPECT_EQ(errors.find('\n'), errors.size() - 1) << "one line: " << errors;
    for (const char *words : {"no display", "DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER=dummy"})
        EXPECT_NE(errors.find(words), std::string::npos) << words << " in " << errors;
}

INSTANTIATE_TEST_SUITE_P(Drivers, NoDisplay,
                         ::testing::Values(DriverCase{nullptr, 1}, DriverCase{"", 1}, DriverCase{"offscreen", 0},
                                           DriverCase{"OFFSCREEN", 0}, DriverCase{"x11,offscreen", 0},
                                           DriverCase{"dummy", 0}));

}  // namespace
