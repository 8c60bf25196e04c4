// How the desktop start-up shows the frame as the viewer asked: the flags of
// the video mode, the settings handed to sdl12-compat, and the window's
// scale for a screen's size. Driven through the real demo_main under the
// scripted clock, in a folder of 1x1 pictures, for one pass.
#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "desktop/desktop.h"
#include "runtime/catalogue.h"
#include "runtime/globals.h"
#include "runtime/runtime.h"
#include "support/helpers.h"

namespace {

struct Started {
    int status;
    std::string errors;
};

// One pass of the demo (Escape is down from the start) in a folder of 1x1
// stand-ins for the twelve pictures.
Started start_once()
{
    fake::reset();
    demo_reset();
    TempDir folder;
    for (int i = 0; i < picture_count; i++) {
        const std::string name = picture_catalogue[i].file;
        std::filesystem::copy_file(
            std::string(SOURCE_DIR) + "/tests/fixtures/one_pixel" + name.substr(name.rfind('.')), folder.file(name));
    }
    fake::escape_down = true;
    InDir here(folder.path());
    fake::CaptureCout out;
    testing::internal::CaptureStderr();
    int status = demo_main();
    std::string errors = testing::internal::GetCapturedStderr();
    demo_reset();
    return {status, errors};
}

std::optional<std::string> env(const char *name)
{
    const char *value = std::getenv(name);
    return value == nullptr ? std::nullopt : std::optional<std::string>(value);
}

struct WindowCase {
    const char *window;  // LUMOVA_WINDOW, or null when unset
    bool full_screen;
};

void PrintTo(const WindowCase &c, std::ostream *out)
{
    *out << "LUMOVA_WINDOW=" << (c.window ? c.window : "(unset)");
}

class WindowOrFullScreen : public ::testing::TestWithParam<WindowCase> {};

// The mode is the demo's own, 640x480 at 32 bits, double-buffered, and
// full screen unless the viewer asked for a window.
TEST_P(WindowOrFullScreen, AsksTheModeWithFullScreenOnlyWhenNoWindowIsAsked)
{
    std::optional<std::string> window;
    if (GetParam().window != nullptr)
        window = GetParam().window;
    Env asked("LUMOVA_WINDOW", window), scaling("SDL12COMPAT_WINDOW_SCALING", std::nullopt);
    Started run = start_once();
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.errors, "");
    Uint32 demos_own = SDL_HWSURFACE | SDL_DOUBLEBUF | SDL_FULLSCREEN;
    EXPECT_EQ(fake::video_mode_flags,
              std::vector<Uint32>{GetParam().full_screen ? demos_own : demos_own & ~(Uint32)SDL_FULLSCREEN});
    // A window's scale is handed to sdl12-compat: a whole number, at least 1.
    std::optional<std::string> scale = env("SDL12COMPAT_WINDOW_SCALING");
    if (GetParam().full_screen) {
        EXPECT_EQ(scale, std::nullopt);
    } else {
        ASSERT_TRUE(scale.has_value());
        EXPECT_GE(std::stoi(*scale), 1) << *scale;
        EXPECT_EQ(std::to_string(std::stoi(*scale)), *scale);
    }
}

INSTANTIATE_TEST_SUITE_P(Env, WindowOrFullScreen,
                         ::testing::Values(WindowCase{nullptr, true}, WindowCase{"", true}, WindowCase{"0", true},
                                           WindowCase{"1", false}));

TEST(WindowOrFullScreen, AScaleTheUserSetForTheLibraryStays)
{
    Env asked("LUMOVA_WINDOW", "1"), scaling("SDL12COMPAT_WINDOW_SCALING", "3");
    EXPECT_EQ(start_once().status, 0);
    EXPECT_EQ(env("SDL12COMPAT_WINDOW_SCALING"), "3");
}

struct ScaleCase {
    const char *asked;    // LUMOVA_SCALE, or null when unset
    const char *library;  // SDL12COMPAT_SCALE_METHOD before the start, or null
    const char *method;   // SDL12COMPAT_SCALE_METHOD after it
    bool complains;       // one line on standard error
};

void PrintTo(const ScaleCase &c, std::ostream *out)
{
    *out << "LUMOVA_SCALE=" << (c.asked ? c.asked : "(unset)")
         << " SDL12COMPAT_SCALE_METHOD=" << (c.library ? c.library : "(unset)");
}

class Scaling : public ::testing::TestWithParam<ScaleCase> {};

// Crisp (nearest) unless smooth is asked for; whole-number scaling copies
// pixels too. A method the user set for the library stays, unless the viewer
// named one through LUMOVA_SCALE.
TEST_P(Scaling, HandsSdl12CompatTheScaleMethodAsked)
{
    std::optional<std::string> asked, library;
    if (GetParam().asked != nullptr)
        asked = GetParam().asked;
    if (GetParam().library != nullptr)
        library = GetParam().library;
    Env scale("LUMOVA_SCALE", asked), method("SDL12COMPAT_SCALE_METHOD", library);
    Started run = start_once();
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(env("SDL12COMPAT_SCALE_METHOD"), GetParam().method);
    if (GetParam().complains) {
        EXPECT_EQ(run.errors.find('\n'), run.errors.size() - 1) << "one line: " << run.errors;
        EXPECT_NE(run.errors.find("LUMOVA_SCALE"), std::string::npos) << run.errors;
        EXPECT_NE(run.errors.find(GetParam().asked), std::string::npos) << run.errors;
    } else {
        // Whole-number scaling finds the SDL 2 renderer beneath sdl12-compat
        // without a word.
        EXPECT_EQ(run.errors, "");
    }
}

INSTANTIATE_TEST_SUITE_P(Env, Scaling,
                         ::testing::Values(ScaleCase{nullptr, nullptr, "nearest", false},
                                           ScaleCase{"", nullptr, "nearest", false},
                                           ScaleCase{nullptr, "linear", "linear", false},
                                           ScaleCase{"crisp", "linear", "nearest", false},
                                           ScaleCase{"integer", "linear", "nearest", false},
                                           ScaleCase{"smooth", nullptr, "linear", false},
                                           ScaleCase{"smooth", "nearest", "linear", false},
                                           ScaleCase{"blurry", nullptr, "nearest", true}));

struct ScreenCase {
    int width, height, scale;
};

void PrintTo(const ScreenCase &c, std::ostream *out)
{
    *out << c.width << "x" << c.height;
}

class WindowScale : public ::testing::TestWithParam<ScreenCase> {};

// The largest whole number that leaves 32 pixels across and 96 down for the
// borders, the title bar and a panel; at least 1, even on a smaller screen.
TEST_P(WindowScale, IsTheLargestWholeNumberThatLeavesRoomForTheDecorations)
{
    EXPECT_EQ(window_scale(GetParam().width, GetParam().height), GetParam().scale);
}

INSTANTIATE_TEST_SUITE_P(Screens, WindowScale,
                         ::testing::Values(ScreenCase{1920, 1080, 2}, ScreenCase{1366, 768, 1},
                                           ScreenCase{1280, 1024, 1}, ScreenCase{1600, 1200, 2},
                                           ScreenCase{2560, 1440, 2}, ScreenCase{1312, 1056, 2},
                                           ScreenCase{1311, 1056, 1}, ScreenCase{1312, 1055, 1},
                                           ScreenCase{3840, 2160, 4}, ScreenCase{5120, 2880, 5},
                                           ScreenCase{640, 480, 1}, ScreenCase{320, 200, 1},
                                           ScreenCase{0, 0, 1}));

}  // namespace
