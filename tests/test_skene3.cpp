// Scene 3: the starburst, the flash and the hand-over.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "effects/effects.h"
#include "runtime/globals.h"
#include "scenes/scenes.h"
#include "support/helpers.h"

namespace {

const Uint32 WHITE = 0xffffff;
// An absolute tick count at which (t / 25) mod 1000 = 0: 40000 x 25.
const Uint32 T0 = 1000000;

// The words a single line from the centre to (x1, y1) adds to a black screen.
std::vector<Uint32> one_line(int x1, int y1)
{
    std::vector<Uint32> drawn = screen_words();
    SDL_FillRect(screen, NULL, 0);
    draw_line(470, 200, x1, y1);
    std::vector<Uint32> line = screen_words();
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++)
            set_pixel(screen, x, y, drawn[y * 640 + x]);
    return line;
}

// Whether the pass drew the line from the centre to (x1, y1): away from the
// centre, where no two lines of the fan meet, its pixels hold exactly that
// line's glow on the black screen.
::testing::AssertionResult drew_line_to(const std::vector<Uint32> &drawn, int x1, int y1)
{
    const std::vector<Uint32> line = one_line(x1, y1);
    int checked = 0;
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++) {
            const int i = y * 640 + x;
            if (line[i] == 0 || (x - 470) * (x - 470) + (y - 200) * (y - 200) < 40 * 40)
                continue;
            checked++;
            if (drawn[i] != line[i])
                return ::testing::AssertionFailure()
                       << "no line to (" << x1 << ", " << y1 << ") at (" << x << ", " << y << ")";
        }
    if (checked < 100)
        return ::testing::AssertionFailure() << "too little of the line on screen to tell";
    return ::testing::AssertionSuccess();
}

class Starburst : public DrawingTest {
protected:
    void SetUp() override
    {
        DrawingTest::SetUp();
        skene = 3;
    }

    // The 160 line readings of a pass, all at tick t.
    static std::vector<Uint32> line_readings(Uint32 t)
    {
        return std::vector<Uint32>(160, t);
    }
};

TEST_F(Starburst, WithEveryMultiplierZeroAllEightyLinesPileUpAlongRow200)
{
    const std::vector<Uint32> line = one_line(1170, 200);
    temp3 = T0;  // scene clock 0 throughout
    fake::set_clock(T0);
    skene3();
    EXPECT_EQ(pixel(screen, 470, 200), 80u * 36666u);
    EXPECT_EQ(pixel(screen, 471, 200), 80u * 36666u);
    // Row 200 from x = 470 to 639 holds eighty times one line; nothing else changed.
    int changed = 0;
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++) {
            changed += pixel(screen, x, y) != 0;
            ASSERT_EQ(pixel(screen, x, y), 80u * line[y * 640 + x]) << x << "," << y;
        }
    EXPECT_EQ(changed, 170);
    EXPECT_EQ(skene, 3);
}

TEST_F(Starburst, WithMultiplierTwoTheLinesFanOnceAroundTheCircle)
{
    // Every reading 25 ms past a multiple of 25000: kx = ky = 2.
    fake::set_clock(T0 + 25);
    temp3 = T0;
    skene3();
    const std::vector<Uint32> drawn = screen_words();
    // Lines 0, 1, 20, 40 and 79.
    EXPECT_TRUE(drew_line_to(drawn, 1170, 200));
    EXPECT_TRUE(drew_line_to(drawn, 1167, 254));
    EXPECT_TRUE(drew_line_to(drawn, 470, 899));
    EXPECT_TRUE(drew_line_to(drawn, -229, 201));
    EXPECT_TRUE(drew_line_to(drawn, 1167, 143));
}

TEST_F(Starburst, EachLineTakesItsOwnTwoReadingsOfTheAbsoluteClock)
{
    // Lines 0 to 19 read 0; line 20 reads its x at 24 ms and its y at 25 ms
    // past the boundary, so kx = 0 and ky = 2; the rest read 2.
    std::vector<Uint32> readings(40, T0);
    readings.push_back(T0 + 24);
    readings.push_back(T0 + 25);
    fake::set_clock(T0 + 25);
    fake::script_readings(readings);
    temp3 = T0;  // the scene clock barely moves: no flash, no hand-over
    skene3();
    const std::vector<Uint32> drawn = screen_words();

    // Line 20 runs to (1170, 899): x from multiplier 0, y from multiplier 2.
    EXPECT_TRUE(drew_line_to(drawn, 1170, 899));
    EXPECT_EQ(drawn[400 * 640 + 470], 0u) << "no line straight down to (470, 899)";
    // Lines 0 to 19 lie along row 200; line 40 of the fan is there.
    const std::vector<Uint32> row = one_line(1170, 200);
    EXPECT_EQ(drawn[200 * 640 + 600], 20u * row[200 * 640 + 600]);
    EXPECT_TRUE(drew_line_to(drawn, -229, 201));
}

TEST_F(Starburst, FlashesOnlyStrictlyBetween1000And1200)
{
    struct Case {
        std::vector<Uint32> clock;  // the scene clock readings after the lines
        bool flash, hand_over;
    } cases[] = {
        {{1000, 1000}, false, false},
        {{999, 1199}, false, false},
        {{1001, 1001}, true, false},
        {{1199, 1199}, true, false},
        {{1200, 1200, 1200}, false, true},
        // A pass that reads 1199 and then 1200: no flash, and it ends.
        {{1199, 1200, 1200}, false, true},
        // After a pass at 1000 or less, the next reads past 1200: it ends
        // without a flash ever shown, also when its own first reading is
        // still below 1000.
        {{1350, 1351, 1352}, false, true},
        {{999, 1300, 1300}, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.clock[0]) + "," + std::to_string(c.clock[1]));
        fake::reset();
        skene = 3;
        temp3 = 5000;
        SDL_FillRect(screen, NULL, 0);
        std::vector<Uint32> readings = line_readings(T0);
        for (Uint32 e : c.clock)
            readings.push_back(temp3 + e);
        fake::set_clock(T0 + 2000);
        fake::script_readings(readings);
        fake::CaptureCout out;
        skene3();
        EXPECT_EQ(pixel(screen, 0, 0), c.flash ? WHITE : 0u);
        EXPECT_EQ(pixel(screen, 470, 200), c.flash ? WHITE : c.hand_over ? 0u : 80u * 36666u);
        EXPECT_EQ(pixel(screen, 639, 479), c.flash ? WHITE : 0u);
        EXPECT_EQ(skene, c.hand_over ? 4 : 3);
        EXPECT_EQ(out.text().empty(), !c.hand_over);
    }
}

TEST_F(Starburst, HandOverPrintsAdvancesZeroesTemp2RestartsTheClockAndBlackensAfterTheLines)
{
    temp2 = 77;
    temp3 = 1000;
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++)
            set_pixel(screen, x, y, 0x00123456u);
    temp_alue = {5, 6, 7, 8};
    fake::set_clock(T0);
    fake::step_per_read = 1;
    const Uint32 tick = fake::printed_tick(skene3);
    EXPECT_EQ(temp3, tick + 1) << "the new clock is read after the print";
    EXPECT_EQ(skene, 4);
    EXPECT_EQ(temp2, 0);
    EXPECT_EQ(temp_alue.x, 0);
    EXPECT_EQ(temp_alue.y, 0);
    EXPECT_EQ(temp_alue.w, 640);
    EXPECT_EQ(temp_alue.h, 480);
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++)
            ASSERT_EQ(pixel(screen, x, y), 0u) << x << "," << y;
    EXPECT_TRUE(fake::sounds.empty());
}

}  // namespace
