// Scene 4: the rotozoomed picture, its two samples and its hand-over.
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "effects/effects.h"
#include "runtime/globals.h"
#include "scenes/scenes.h"
#include "support/helpers.h"

namespace {

const Uint32 START = 10000;  // temp3: the scene's start

class RotozoomScene : public DrawingTest {
protected:
    void SetUp() override
    {
        DrawingTest::SetUp();
        skene = 4;
        temp3 = START;
        tajuu = &tajuu_sample;
        soikkeli = &soikkeli_sample;
        // A numbered picture, no word 0.
        kuvat[4] = make_picture(160, 120);
        for (int y = 0; y < 120; y++)
            for (int x = 0; x < 160; x++)
                set_pixel(kuvat[4], x, y, (Uint32)(x << 12 | y) + 1);
    }
    void TearDown() override
    {
        if (kuvat[4])
            SDL_FreeSurface(kuvat[4]);
        DrawingTest::TearDown();
    }

    // The samples started so far, by name.
    std::string played() const
    {
        std::string names;
        for (const fake::SoundStart &s : fake::sounds)
            names += s.chunk == &tajuu_sample ? "tajuu " : s.chunk == &soikkeli_sample ? "soikkeli " : "? ";
        return names;
    }

    Mix_Chunk tajuu_sample{}, soikkeli_sample{};
};

TEST_F(RotozoomScene, EachPassShowsThePictureAtItsZoomAndAngle)
{
    // The zoom falls from 4 by 1 a second. The angle rocks in the first half
    // second and shakes from 2500 ms; in between the picture is not turned.
    // The angles are the float nearest to:
    //   62 ms: sin(62 x 12.56 / 500) x (438 x 0.03 / 500) = 0.99991 x 0.02628,
    //          the first swing's peak, clockwise
    //   187 ms: sin(4.6974) x 0.01878 = -0.99989 x 0.01878, the swing back
    //   499 ms: a few millionths of a radian, no visible turn
    //   3000 ms: sin(150.72) x sin(1.0467) x 0.1 = -0.07637 x 0.08658
    //   3283 ms: sin(164.94) x sin(1.6391) x 0.1 = 0.99999 x 0.09977, a full
    //            swing near the top of the shake's envelope
    const struct {
        int e;
        float zoom, angle;
    } cases[] = {
        {0, 4, 0},
        {62, 3.938f, 0.0262776557f},
        {187, 3.813f, -0.0187779013f},
        {499, 3.501f, 0},
        {500, 3.5f, 0},
        {1000, 3, 0},
        {2499, 1.501f, 0},
        {2500, 1.5f, 0},
        {3000, 1, -0.00661206152f},
        {3283, 0.717f, 0.0997660309f},
    };
    std::map<int, std::vector<Uint32>> shown;  // by scene time
    SDL_Surface *expected = make_picture(640, 480);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.e);
        SDL_FillRect(screen, NULL, 0x00abcdefu);
        fake::set_clock(START + (Uint32)c.e);
        skene4();
        EXPECT_EQ(skene, 4);
        shown[c.e] = screen_words();

        SDL_Surface *display_surface = screen;
        screen = expected;
        SDL_FillRect(screen, NULL, 0x00abcdefu);
        rotozoom(kuvat[4], c.zoom, c.angle, 1);
        std::vector<Uint32> want = screen_words();
        screen = display_surface;
        EXPECT_TRUE(same_words(want, shown[c.e], 640))
            << "zoom " << float_text(c.zoom) << ", angle " << float_text(c.angle);
    }
    SDL_FreeSurface(expected);

    // No jump at the phase boundaries: 3.501 and 3.5, 1.501 and 1.5 give
    // the same steps, and the angle is near 0 on both sides.
    EXPECT_TRUE(same_words(shown[499], shown[500], 640)) << "499 and 500 ms";
    EXPECT_TRUE(same_words(shown[2499], shown[2500], 640)) << "2499 and 2500 ms";
    // Zoom 4 fills the screen.
    EXPECT_NE(shown[0].front(), 0u);
    EXPECT_NE(shown[0].back(), 0u);
}

TEST_F(RotozoomScene, ShrinksIntoTheCentreAndVanishes)
{
    // At 3999 ms (zoom 0.001) only the centre pixel shows the picture, its
    // own centre; at exactly 4000 ms (zoom 0) the screen is black.
    for (Uint32 e : {3999u, 4000u}) {
        SCOPED_TRACE(e);
        SDL_FillRect(screen, NULL, 0x00abcdefu);
        fake::set_clock(START + e);
        skene4();
        EXPECT_EQ(skene, 4);
        std::vector<Uint32> words = screen_words();
        const Uint32 centre = e == 3999 ? pixel(kuvat[4], 80, 60) : 0;
        EXPECT_EQ(words[239 * 640 + 320], centre);
        words[239 * 640 + 320] = 0;
        for (Uint32 word : words)
            ASSERT_EQ(word, 0u);
    }
}

TEST_F(RotozoomScene, TajuuStartsExactlyOnce)
{
    struct Case {
        std::string name;
        // Per pass: its readings of the scene clock, or one value for all.
        std::vector<std::vector<Uint32>> passes;
        int pass_with_sample;
    } cases[] = {
        {"passes at 1999, 2000, 2001, 2002, 3000", {{1999}, {2000}, {2001}, {2002}, {3000}}, 2},
        {"a pass that starts at 1990 and reads 2005", {{1980}, {1990, 2005, 2005}, {2010}, {3900}}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fake::reset();
        temp2 = 0;
        int pass = 0, sample_pass = -1;
        for (const std::vector<Uint32> &readings : c.passes) {
            fake::set_clock(START + readings.back());
            if (readings.size() > 1) {
                std::vector<Uint32> ticks;
                for (Uint32 e : readings)
                    ticks.push_back(START + e);
                fake::script_readings(ticks);
            }
            skene4();
            if (sample_pass < 0 && !fake::sounds.empty())
                sample_pass = pass;
            pass++;
        }
        EXPECT_EQ(played(), "tajuu ");
        EXPECT_EQ(sample_pass, c.pass_with_sample);
        EXPECT_EQ(temp2, 1);
        EXPECT_EQ(skene, 4);
    }
}

TEST_F(RotozoomScene, APassFromBelow2000ToPast4000PlaysBothSamplesInOrderAndEnds)
{
    temp2 = 0;
    temp_alue = {5, 6, 7, 8};
    fake::set_clock(START + 4003);
    fake::step_per_read = 1;
    fake::script_readings({START + 1500, START + 4001, START + 4002});
    const Uint32 tick = fake::printed_tick(skene4);
    EXPECT_EQ(played(), "tajuu soikkeli ");
    // soikkeli starts just before the print reading; the new clock base is
    // read after the print.
    ASSERT_EQ(fake::sounds.size(), 2u);
    EXPECT_EQ(fake::sounds[1].at, tick);
    EXPECT_EQ(temp3, tick + 1);
    EXPECT_EQ(temp2, 0);
    EXPECT_EQ(skene, 5);
    EXPECT_EQ(temp_alue.x, 0);
    EXPECT_EQ(temp_alue.y, 0);
    EXPECT_EQ(temp_alue.w, 640);
    EXPECT_EQ(temp_alue.h, 480);
    for (Uint32 word : screen_words())
        ASSERT_EQ(word, 0u) << "the frame of the last pass is never shown";
}

TEST_F(RotozoomScene, EndsOnlyAfter4000AndWithoutItsPictureStillEndsOnTime)
{
    for (bool with_picture : {true, false}) {
        SCOPED_TRACE(with_picture ? "with picture" : "without picture");
        fake::reset();
        skene = 4;
        temp2 = 0;
        temp3 = START;
        if (!with_picture) {
            SDL_FreeSurface(kuvat[4]);
            kuvat[4] = NULL;
        }
        SDL_FillRect(screen, NULL, 0x00123456u);
        fake::CaptureCout out;
        for (Uint32 e : {0u, 1000u, 2500u, 3999u, 4000u}) {
            fake::set_clock(START + e);
            skene4();
        }
        EXPECT_EQ(skene, 4);
        EXPECT_EQ(out.text(), "");
        if (!with_picture) {
            EXPECT_EQ(pixel(screen, 320, 239), 0x00123456u) << "nothing drawn without the picture";
        }
        fake::set_clock(START + 4001);
        skene4();
        EXPECT_EQ(skene, 5);
        EXPECT_EQ(out.text(), std::to_string(START + 4001) + "\n");
        EXPECT_EQ(temp3, START + 4001);
        EXPECT_EQ(played(), "tajuu soikkeli ");
        EXPECT_EQ(pixel(screen, 320, 239), 0u);
    }
}

}  // namespace
