// The additive glowing lines.
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "effects/effects.h"
#include "runtime/globals.h"
#include "support/helpers.h"

namespace {

typedef std::map<std::pair<int, int>, Uint32> Added;

// Every pixel of the screen whose word changed, with what was added to it.
Added changes(const std::vector<Uint32> &before)
{
    Added added;
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++) {
            Uint32 now = pixel(screen, x, y);
            if (now != before[y * 640 + x])
                added[{x, y}] = now - before[y * 640 + x];
        }
    return added;
}

// A background that is neither black nor uniform.
void fill_background()
{
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++)
            set_pixel(screen, x, y, (Uint32)(x * 7919 + y * 104729));
}

class Lines : public DrawingTest {};

// The glow at distance r from the line's reference point is
// 20 / r x 366666 = 7333320 / r, truncated: 7333320 at d2 = 1, 36666 at
// distance 200, 15602 at 470, and 5185440, 2592720, 1728480, 1296360 at
// d2 = 2, 8, 18, 32 (distances k x sqrt 2).
TEST_F(Lines, ShortWorkedExamplesAddExactlyTheirGlowAndNothingElse)
{
    struct Case {
        std::string name;
        int x0, y0, x1, y1;
        Added expected;
    };
    const Added short_line = {{{1, 1}, 7333320}, {{2, 1}, 5185440}, {{3, 2}, 2592720}};
    const Added diagonal = {{{1, 1}, 5185440}, {{2, 2}, 2592720}, {{3, 3}, 1728480}, {{4, 4}, 1296360}};
    const Case cases[] = {
        {"short x-major", 1, 1, 4, 2, short_line},
        {"short x-major, end first", 4, 2, 1, 1, short_line},
        {"diagonal: ties go to y", 0, 0, 5, 5, diagonal},
        {"equal end points", 300, 300, 300, 300, {}},
        {"wholly left of the screen", -100, -50, -10, 300, {}},
        {"wholly right and below", 700, 500, 1000, 900, {}},
        {"along row 0", 0, 0, 639, 0, {}},
        {"along column 0", 0, 0, 0, 479, {}},
        {"below the window, row 480", -20, 480, 700, 480, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fill_background();
        std::vector<Uint32> before = screen_words();
        draw_line(c.x0, c.y0, c.x1, c.y1);
        EXPECT_EQ(changes(before), c.expected);
    }
}

// The long worked examples: which pixels they reach, the glow at their start,
// and a glow that fades along the walk (down the column, where the reference
// point is 470 pixels aside, it falls by less than 1 at first).
TEST_F(Lines, LongWorkedExamplesFadeFromTheirReferencePoint)
{
    struct Case {
        std::string name;
        int x0, y0, x1, y1;
        bool along_row;  // row 200 from x = 470, or column 470 from y = 200
        int last;        // the last pixel on screen along it
        Uint32 first_two;
    } cases[] = {
        // Reference point (470, 0): distance 200 at the start.
        {"x-major along row 200", 470, 200, 1170, 200, true, 639, 36666},
        {"same, end first", 1170, 200, 470, 200, true, 639, 36666},
        // Reference point (0, 200): distance 470 at the start, not 0.
        {"y-major down column 470", 470, 200, 470, 900, false, 479, 15602},
        {"same, end first", 470, 900, 470, 200, false, 479, 15602},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fill_background();
        std::vector<Uint32> before = screen_words();
        draw_line(c.x0, c.y0, c.x1, c.y1);
        Added added = changes(before);

        const int start = c.along_row ? 470 : 200;
        ASSERT_EQ(added.size(), (size_t)(c.last - start + 1));
        Uint32 previous = 0;
        for (int i = start; i <= c.last; i++) {
            const std::pair<int, int> at = c.along_row ? std::make_pair(i, 200) : std::make_pair(470, i);
            ASSERT_EQ(added.count(at), 1u) << i;
            const Uint32 glow = added[at];
            if (i <= start + 1)
                EXPECT_EQ(glow, c.first_two) << i;
            else if (c.along_row)
                EXPECT_LT(glow, previous) << "less at each further x: " << i;
            else
                EXPECT_LE(glow, previous) << i;
            previous = glow;
        }
    }
}

TEST_F(Lines, TheGlowAddsToTheWholeWordWithCarryAndWrap)
{
    struct Case {
        Uint32 old_word, new_word;
    } cases[] = {
        // One pixel, (1, 1), at d2 = 1: 7333320, 0x6fe5c8.
        // White carries out of its colour bytes into the top byte.
        {0x00ffffffu, 0x016fe5c7u},
        // Near 2^32 the sum wraps round to a small value.
        {0xfffffff0u, 0x006fe5b8u},
        {0xffffffffu, 0x006fe5c7u},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.old_word);
        set_pixel(screen, 1, 1, c.old_word);
        draw_line(1, 1, 2, 1);
        EXPECT_EQ(pixel(screen, 1, 1), c.new_word);
        EXPECT_EQ(pixel(screen, 2, 1), 0u);
    }
}

TEST_F(Lines, NeverWritesOutsideASmallerSurface)
{
    // A 100 x 50 surface inside a larger buffer: padding at the end of every
    // row and whole rows below it must stay untouched.
    const int w = 100, h = 50, pitch = 4 * (w + 8), rows = h + 8;
    const Uint32 guard = 0xdeadbeefu;
    std::vector<Uint32> memory((size_t)(pitch / 4) * rows, guard);
    SDL_Surface *small = SDL_CreateRGBSurfaceFrom(memory.data(), w, h, 32, pitch, 0xff0000, 0xff00, 0xff, 0);
    ASSERT_NE(small, nullptr);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            set_pixel(small, x, y, 0);
    SDL_Surface *display_surface = screen;
    screen = small;
    for (int i = 0; i < 80; i++)
        draw_line(470 - 420, 200 - 180, 470 - 420 + (int)(700 * std::cos(i * 0.0785)),
                  200 - 180 + (int)(700 * std::sin(i * 0.0785)));
    draw_line(-5, -5, 2000, 1000);
    draw_line(99, 0, 99, 479);
    draw_line(0, 49, 639, 49);
    screen = display_surface;

    int touched = 0;
    for (int y = 0; y < rows; y++)
        for (int x = 0; x < pitch / 4; x++) {
            const Uint32 word = memory[(size_t)y * (pitch / 4) + x];
            if (x < w && y < h)
                touched += word != 0;
            else
                ASSERT_EQ(word, guard) << "written outside the surface at " << x << "," << y;
        }
    EXPECT_GT(touched, 0);
    // Row 49 and column 99 are the surface's last: they may be drawn.
    EXPECT_NE(memory[49 * (pitch / 4) + 10], 0u);
    EXPECT_NE(memory[10 * (pitch / 4) + 99], 0u);
    SDL_FreeSurface(small);
}

}  // namespace
