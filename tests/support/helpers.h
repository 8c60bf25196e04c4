// The tests' helpers: a headless display and the fixture for tests that
// draw, pictures and their pixel words, temporary folders and files, the
// environment, and standard output caught in a string. The fakes they reset are in
// fake_sdl.h.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

#include "support/fake_sdl.h"

namespace fake {

// Sends std::cout into a string for the life of the object.
class CaptureCout {
public:
    CaptureCout();
    ~CaptureCout();
    std::string text() const;

private:
    struct Impl;
    Impl *impl_;
};

// Calls the scene once with standard output caught, and gives the tick of
// the one tick line it printed (a hand-over); the test fails when it printed
// anything else.
Uint32 printed_tick(void (*scene)());

}  // namespace fake

// A headless 640x480x32 display for drawing tests: SDL's video comes up on
// the dummy driver and `screen` points at the display surface.
class HeadlessScreen {
public:
    HeadlessScreen();
    ~HeadlessScreen();
};

// Base fixture for tests that draw: a clean fake and clean demo globals, then
// a headless display; at the end the display goes and the globals are cleared.
// Fixtures that add steps call DrawingTest::SetUp() first and free their own
// pictures before DrawingTest::TearDown() (which shuts SDL down).
class DrawingTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    HeadlessScreen *display = nullptr;
};

// A 32-bit surface in the display's format, filled with one word.
SDL_Surface *make_picture(int w, int h, Uint32 fill = 0);
// The 32-bit word at (x, y) of a 32-bit surface.
Uint32 pixel(SDL_Surface *s, int x, int y);
void set_pixel(SDL_Surface *s, int x, int y, Uint32 value);
// Every word of the 640x480 screen, row by row.
std::vector<Uint32> screen_words();
// Every word of a 32-bit surface, row by row.
std::vector<Uint32> surface_words(SDL_Surface *s);
// Passes when two pictures w words wide hold the same words; otherwise says
// how many differ and which is the first in reading order: its x and y, the
// word expected there and the word found.
::testing::AssertionResult same_words(const std::vector<Uint32> &expected, const std::vector<Uint32> &actual,
                                      int w);
// The same for two 32-bit surfaces of one size, quick when they agree.
::testing::AssertionResult same_pixels(SDL_Surface *expected, SDL_Surface *actual);
// The shortest text that reads back as the same float (1.5707964, 0.03), for
// messages that must let a failing case be repeated exactly.
std::string float_text(float value);

// The word at (x, y) of tagged_picture(tag, ...): tag << 20 | x << 10 | y,
// naming the picture and the position (never 0 for a tag above 0).
Uint32 tagged_word(int tag, int x, int y);
// A w x h picture whose every pixel holds tagged_word(tag, x, y).
SDL_Surface *tagged_picture(int tag, int w, int h);

// A fresh empty folder under /tmp, removed with everything in it at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::string &path() const { return path_; }
    std::string file(const std::string &name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Works in another folder for the life of the object.
class InDir {
public:
    explicit InDir(const std::string &dir);
    ~InDir();

private:
    std::string old_;
};

// Sets an environment variable (or unsets it, for no value) for the life of
// the object.
class Env {
public:
    Env(const char *name, std::optional<std::string> value);
    ~Env();

private:
    const char *name_;
    std::optional<std::string> old_;
};

// Writes bytes to a file, replacing it.
void write_file(const std::string &path, const std::string &bytes);
// Reads a whole file.
std::string read_file(const std::string &path);
