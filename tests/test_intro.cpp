// Scene 0: the centred logo, its dissolve and its hand-over.
#include <string>

#include <gtest/gtest.h>

#include "runtime/globals.h"
#include "scenes/scenes.h"
#include "support/helpers.h"

namespace {

// A picture whose every pixel names its own position, never 0.
SDL_Surface *numbered_picture(int w, int h)
{
    // With x shifted 12 bits, two positions share a word only once y reaches 4096, which no
    // picture here does; the +1 keeps (0, 0) apart from the black screen.
    SDL_Surface *s = make_picture(w, h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            set_pixel(s, x, y, (Uint32)(x << 12 | y) + 1);
    return s;
}

// Recomputes the word numbered_picture stores at (x, y): (2, 3) gives 2 << 12 | 3 = 8195, plus 1
// is 8196. An expected screen pixel thus names the picture pixel it came from.
Uint32 word_of(int x, int y)
{
    return (Uint32)(x << 12 | y) + 1;
}

class Intro : public DrawingTest {
protected:
    // vorsenna points at the fixture's own zeroed chunk, so the hand-over's sound can be matched
    // by address. TearDown frees whatever picture a test left in slot 0.
    void SetUp() override
    {
        DrawingTest::SetUp();
        vorsenna = &sample;
    }
    void TearDown() override
    {
        if (kuvat[0])
            SDL_FreeSurface(kuvat[0]);
        DrawingTest::TearDown();
    }

    Mix_Chunk sample{};
};

// intro places the picture at 320 - w / 2, 240 - h / 2 with integer halves. Widths 300 and 301
// both give x = 170, heights 200 and 201 give y = 140, and a 1x1 picture lands on (320, 240).
TEST_F(Intro, CentresThePicture)
{
    struct Case {
        int w, h, x, y;
    } cases[] = {
        {300, 200, 170, 140},  // even: middle columns on 319 and 320
        {301, 201, 170, 140},  // odd: middle column 150 on column 320
        {1, 1, 320, 240},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        // Each case starts on black, so the zero checks beside the picture see nothing from an
        // earlier case.
        SDL_FillRect(screen, NULL, 0);
        kuvat[0] = numbered_picture(c.w, c.h);
        fake::set_clock(0);
        intro();
        EXPECT_EQ(temp_alue.x, c.x);
        EXPECT_EQ(temp_alue.y, c.y);
        EXPECT_EQ(pixel(screen, c.x, c.y), word_of(0, 0));
        EXPECT_EQ(pixel(screen, c.x + c.w - 1, c.y + c.h - 1), word_of(c.w - 1, c.h - 1));
        // The screen centre shows picture pixel (320 - x, 240 - y); for 300x200 that is (150,
        // 100).
        EXPECT_EQ(pixel(screen, 320, 240), word_of(320 - c.x, 240 - c.y));
        EXPECT_EQ(pixel(screen, c.x - 1, c.y), 0u);
        EXPECT_EQ(pixel(screen, c.x, c.y + c.h), 0u);
        // Freed and cleared here so that neither the next case nor TearDown frees it a second
        // time.
        SDL_FreeSurface(kuvat[0]);
        kuvat[0] = NULL;
    }
}

TEST_F(Intro, PictureLargerThanTheScreenIsClipped)
{
    kuvat[0] = numbered_picture(2000, 1500);
    intro();
    // x = 320 - 1000, y = 240 - 750: the screen shows the picture's middle.
    EXPECT_EQ(pixel(screen, 0, 0), word_of(680, 510));
    EXPECT_EQ(pixel(screen, 639, 479), word_of(1319, 989));
    // SDL_BlitSurface writes the clipped rectangle back into temp_alue, so it ends as the whole
    // screen.
    EXPECT_EQ(temp_alue.x, 0);
    EXPECT_EQ(temp_alue.y, 0);
    EXPECT_EQ(temp_alue.w, 640);
    EXPECT_EQ(temp_alue.h, 480);
}

TEST_F(Intro, DissolvesOnlyAfter1000AndHandsOverOnlyAfter2500)
{
    kuvat[0] = make_picture(300, 200, 0xffffff);
    // temp3 is the clock base: 11000 and 11001 are 1000 and 1001 ms after it, and 12500 is 2500.
    temp3 = 10000;
    fake::set_clock(11000);
    intro();
    EXPECT_EQ(pixel(kuvat[0], 0, 0), 0xffffffu) << "no dissolve at exactly 1000 ms";
    fake::set_clock(11001);
    intro();
    EXPECT_EQ(pixel(kuvat[0], 0, 0), 0u);
    fake::set_clock(12500);
    {
        fake::CaptureCout out;
        intro();
        EXPECT_EQ(out.text(), "");
    }
    EXPECT_EQ(skene, 0) << "no hand-over at exactly 2500 ms";
    EXPECT_TRUE(fake::sounds.empty());
}

TEST_F(Intro, HandOverPassDissolvesOncePlaysTheSamplePrintsAndAdvances)
{
    kuvat[0] = make_picture(300, 200, 0xffffff);
    // Base 1000 and clock 3501 put the first reading 2501 ms in, past the hand-over bound.
    // Stepping each reading by one keeps apart the readings for the print, the sample and the new
    // base.
    temp3 = 1000;
    fake::set_clock(3501);
    fake::step_per_read = 1;  // every reading one millisecond later
    const Uint32 tick = fake::printed_tick(intro);
    int black = 0;
    for (int y = 0; y < 200; y++)
        for (int x = 0; x < 300; x++)
            black += pixel(kuvat[0], x, y) == 0;
    EXPECT_GT(black, 0) << "the hand-over pass dissolves once more";
    ASSERT_EQ(fake::sounds.size(), 1u);
    EXPECT_EQ(fake::sounds[0].chunk, &sample);
    // The sample starts at the moment of the print reading; the new clock
    // base is the reading after it.
    EXPECT_EQ(fake::sounds[0].at, tick);
    EXPECT_EQ(temp3, tick + 1);
    EXPECT_EQ(skene, 1);
}

TEST_F(Intro, WithoutItsPictureStillHandsOverOnTime)
{
    kuvat[0] = NULL;
    // Here temp3 starts at 0, so the clock alone is the elapsed time: 2500 keeps the scene, and
    // 2501 hands over.
    fake::set_clock(2500);
    intro();
    EXPECT_EQ(skene, 0);
    fake::set_clock(2501);
    {
        fake::CaptureCout out;
        intro();
        EXPECT_EQ(out.text(), "2501\n");
    }
    EXPECT_EQ(skene, 1);
    EXPECT_EQ(temp3, 2501u);
    // With no picture nothing is blitted, so the screen's centre stays black.
    EXPECT_EQ(pixel(screen, 320, 240), 0u);
}

}  // namespace
