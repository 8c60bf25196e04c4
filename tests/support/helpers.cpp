/*
 * Implements the helpers declared in helpers.h. CaptureCout swaps std::cout's buffer for a string
 * stream and puts the old one back when destroyed, and printed_tick builds on it. DrawingTest
 * resets the fakes and the demo globals before opening a HeadlessScreen, then deletes the display
 * (which calls SDL_Quit) before clearing the globals again. The pixel helpers address 32-bit words
 * by row pitch, and the comparisons report the first differing word by position. TempDir, InDir
 * and Env each undo their change in their destructor.
 */
#include "support/helpers.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <unistd.h>

#include "runtime/globals.h"
#include "runtime/runtime.h"

namespace fake {

struct CaptureCout::Impl {
    std::ostringstream out;
    std::streambuf *old;
};

CaptureCout::CaptureCout() : impl_(new Impl)
{
    // rdbuf returns the buffer it replaces; the destructor needs it to give cout its own buffer
    // back.
    impl_->old = std::cout.rdbuf(impl_->out.rdbuf());
}

CaptureCout::~CaptureCout()
{
    std::cout.rdbuf(impl_->old);
    delete impl_;
}

std::string CaptureCout::text() const
{
    return impl_->out.str();
}

Uint32 printed_tick(void (*scene)())
{
    std::string printed;
    {
        CaptureCout out;
        scene();
        printed = out.text();
    }
    Uint32 tick = 0;
    // The text is parsed only when it holds nothing but digits and newlines, so stoul cannot
    // throw: "3001\n" gives 3001 and passes, "jee\n" leaves 0 and fails, and "3001\n7900\n" parses
    // as 3001 but fails the comparison.
    if (!printed.empty() && printed.find_first_not_of("0123456789\n") == std::string::npos)
        tick = (Uint32)std::stoul(printed);
    EXPECT_EQ(printed, std::to_string(tick) + "\n") << "one tick line";
    return tick;
}

}  // namespace fake

HeadlessScreen::HeadlessScreen()
{
    SDL_Init(SDL_INIT_VIDEO);
    screen = SDL_SetVideoMode(640, 480, 32, 0);
    if (screen == NULL)
        ADD_FAILURE() << "no headless video mode: " << SDL_GetError();
    else
        SDL_FillRect(screen, NULL, 0);
}

HeadlessScreen::~HeadlessScreen()
{
    SDL_Quit();
    // screen is a demo global; clearing it leaves no pointer to the surface SDL_Quit let go.
    screen = NULL;
}

void DrawingTest::SetUp()
{
    fake::reset();
    demo_reset();
    display = new HeadlessScreen;
}

void DrawingTest::TearDown()
{
    // The display goes first, so SDL is down before the globals, screen among them, are cleared.
    delete display;
    demo_reset();
}

SDL_Surface *make_picture(int w, int h, Uint32 fill)
{
    // Red sits in bits 16 to 23, green in 8 to 15, blue in 0 to 7, with no alpha; the fill is
    // stored as the raw word.
    SDL_Surface *s = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 32, 0xff0000, 0xff00, 0xff, 0);
    if (s != NULL)
        SDL_FillRect(s, NULL, fill);
    return s;
}

Uint32 pixel(SDL_Surface *s, int x, int y)
{
    // The row starts at y times pitch, which can exceed 4 times the width, then 4 bytes per pixel;
    // the surface must be 32-bit and (x, y) inside it.
    return *(Uint32 *)((Uint8 *)s->pixels + y * s->pitch + 4 * x);
}

void set_pixel(SDL_Surface *s, int x, int y, Uint32 value)
{
    *(Uint32 *)((Uint8 *)s->pixels + y * s->pitch + 4 * x) = value;
}

Uint32 tagged_word(int tag, int x, int y)
{
    // For example tag 1 at (3, 2) gives 0x100000 | 0xC00 | 2 = 0x100C02; x and y keep their own 10
    // bits only while below 1024.
    return (Uint32)(tag << 20 | x << 10 | y);
}

SDL_Surface *tagged_picture(int tag, int w, int h)
{
    SDL_Surface *s = make_picture(w, h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            set_pixel(s, x, y, tagged_word(tag, x, y));
    return s;
}

std::vector<Uint32> screen_words()
{
    std::vector<Uint32> words(640 * 480);
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++)
            words[y * 640 + x] = pixel(screen, x, y);
    return words;
}

std::vector<Uint32> surface_words(SDL_Surface *s)
{
    // The cast makes the multiplication happen in size_t rather than int.
    std::vector<Uint32> words((size_t)s->w * s->h);
    for (int y = 0; y < s->h; y++)
        for (int x = 0; x < s->w; x++)
            words[(size_t)y * s->w + x] = pixel(s, x, y);
    return words;
}

::testing::AssertionResult same_words(const std::vector<Uint32> &expected, const std::vector<Uint32> &actual,
                                      int w)
{
    if (expected.size() != actual.size())
        return ::testing::AssertionFailure()
               << "the pictures differ in size: " << expected.size() << " words expected, " << actual.size()
               << " found";
    size_t differ = 0, first = 0;
    for (size_t i = 0; i < expected.size(); i++)
        if (expected[i] != actual[i] && differ++ == 0)
            first = i;
    if (differ == 0)
        return ::testing::AssertionSuccess();
    char words[64];
    std::snprintf(words, sizeof words, "expected 0x%08x, actual 0x%08x", (unsigned)expected[first],
                  (unsigned)actual[first]);
    // With w 640, index 1285 reports x 5, y 2.
    return ::testing::AssertionFailure() << differ << " of " << expected.size()
                                         << " pixels differ, the first at x " << first % (size_t)w << ", y "
                                         << first / (size_t)w << ": " << words;
}

::testing::AssertionResult same_pixels(SDL_Surface *expected, SDL_Surface *actual)
{
    if (expected->w != actual->w || expected->h != actual->h)
        return ::testing::AssertionFailure() << "the pictures differ in size: " << expected->w << "x" << expected->h
                                             << " expected, " << actual->w << "x" << actual->h << " found";
    for (int y = 0; y < expected->h; y++) {
        // Rows are compared separately so padding bytes past 4 times the width never count; the
        // word vectors are built only for the message on a mismatch.
        if (std::memcmp((Uint8 *)expected->pixels + y * expected->pitch, (Uint8 *)actual->pixels + y * actual->pitch,
                        4 * (size_t)expected->w) != 0)
            return same_words(surface_words(expected), surface_words(actual), expected->w);
    }
    return ::testing::AssertionSuccess();
}

std::string float_text(float value)
{
    char text[32];
    // Without a precision, to_chars writes the shortest text that reads back as the same float.
    std::to_chars_result end = std::to_chars(text, text + sizeof text, value);
    return std::string(text, end.ptr);
}

TempDir::TempDir()
{
    // mkdtemp replaces the XXXXXX in place, so the name must be a writable array.
    char name[] = "/tmp/demo-test-XXXXXX";
    const char *made = mkdtemp(name);
    if (made == NULL)
        ADD_FAILURE() << "mkdtemp failed";
    path_ = made ? made : "/tmp";
}

TempDir::~TempDir()
{
    std::error_code ignored;
    // On the fallback path the destructor skips removal, so /tmp itself is never deleted.
    if (path_ != "/tmp")
        std::filesystem::remove_all(path_, ignored);
}

InDir::InDir(const std::string &dir)
{
    old_ = std::filesystem::current_path().string();
    if (chdir(dir.c_str()) != 0)
        ADD_FAILURE() << "cannot enter " << dir;
}

InDir::~InDir()
{
    if (chdir(old_.c_str()) != 0)
        ADD_FAILURE() << "cannot return to " << old_;
}

Env::Env(const char *name, std::optional<std::string> value) : name_(name)
{
    // The old value is copied at once, since setenv can make getenv's pointer stale.
    if (const char *old = std::getenv(name))
        old_ = old;
    if (value)
        setenv(name, value->c_str(), 1);
    else
        unsetenv(name);
}

Env::~Env()
{
    if (old_)
        setenv(name_, old_->c_str(), 1);
    else
        unsetenv(name_);
}

void write_file(const std::string &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}
