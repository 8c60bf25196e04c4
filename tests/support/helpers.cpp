#include "support/helpers.h"

#include <cstdlib>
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
    delete display;
    demo_reset();
}

SDL_Surface *make_picture(int w, int h, Uint32 fill)
{
    SDL_Surface *s = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 32, 0xff0000, 0xff00, 0xff, 0);
    if (s != NULL)
        SDL_FillRect(s, NULL, fill);
    return s;
}

Uint32 pixel(SDL_Surface *s, int x, int y)
{
    return *(Uint32 *)((Uint8 *)s->pixels + y * s->pitch + 4 * x);
}

void set_pixel(SDL_Surface *s, int x, int y, Uint32 value)
{
    *(Uint32 *)((Uint8 *)s->pixels + y * s->pitch + 4 * x) = value;
}

Uint32 tagged_word(int tag, int x, int y)
{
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

TempDir::TempDir()
{
    char name[] = "/tmp/demo-test-XXXXXX";
    const char *made = mkdtemp(name);
    if (made == NULL)
        ADD_FAILURE() << "mkdtemp failed";
    path_ = made ? made : "/tmp";
}

TempDir::~TempDir()
{
    std::error_code ignored;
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
