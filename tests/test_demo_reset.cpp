// demo_reset(): the demo plays again in the same process, from the start.
// After a whole run every scene has left its state behind (cut counters,
// scroll offsets, step counters, the dissolve offset, the scene index); a
// reset must put all of it back, or the second run plays differently.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/globals.h"
#include "runtime/runtime.h"
#include "support/fake_sdl.h"
#include "support/helpers.h"

namespace {

// What one run shows of itself, and what it leaves in the globals.
struct RunRecord {
    int status = -1;
    std::string output;
    std::vector<int> scenes;
    std::vector<Uint32> sound_ticks;
    long flips = 0;
    std::vector<long> left;  // the scalar globals after the run

    bool operator==(const RunRecord &o) const
    {
        return status == o.status && output == o.output && scenes == o.scenes &&
               sound_ticks == o.sound_ticks && flips == o.flips && left == o.left;
    }
};

void PrintTo(const RunRecord &r, std::ostream *os)
{
    *os << "status " << r.status << ", output " << ::testing::PrintToString(r.output) << ", scenes "
        << ::testing::PrintToString(r.scenes) << ", sounds at " << ::testing::PrintToString(r.sound_ticks)
        << ", " << r.flips << " flips, globals left " << ::testing::PrintToString(r.left);
}

RunRecord whole_run()
{
    fake::reset();
    RunRecord record;
    fake::on_delay = [&](Uint32 ms) {
        if (ms == 1 && (record.scenes.empty() || record.scenes.back() != skene))
            record.scenes.push_back(skene);
    };
    {
        InDir media(MEDIA_DIR);
        fake::CaptureCout out;
        record.status = demo_main();
        record.output = out.text();
    }
    for (const fake::SoundStart &sound : fake::sounds)
        record.sound_ticks.push_back(sound.at);
    record.flips = fake::flips;
    record.left = {offsetx, offsety, paskanakki, tempora[0], tempora[1], tempora[2], tempora[3], temp, temp2,
                   (long)temp3, temp4, kekelol, temp666, paalla, skene, tapahtuma.type};
    // The demo keeps its sounds to the end of the process; a second run in
    // it lets go of them first.
    release_sounds();
    return record;
}

TEST(DemoReset, TheDemoPlaysAgainInTheSameProcessExactlyAsTheFirstTime)
{
    demo_reset();
    RunRecord first = whole_run();
    ASSERT_EQ(first.status, 0);
    ASSERT_EQ(first.scenes, (std::vector<int>{0, 1, 2, 3, 4, 5, 7}));

    demo_reset();
    RunRecord second = whole_run();
    EXPECT_EQ(second, first);
    demo_reset();
}

TEST(DemoReset, PutsTheSceneTableAndThePictureNamesBack)
{
    demo_reset();
    const std::string name = ladattavat_kuvat[7];
    const scene_fn slot3 = skenet[3];
    ladattavat_kuvat[7] = "elsewhere.png";
    skenet[3] = nullptr;
    kuvat[2] = screen = reinterpret_cast<SDL_Surface *>(&temp);
    nappi = reinterpret_cast<Uint8 *>(&temp);
    metsa = reinterpret_cast<Mix_Music *>(&temp);
    lepikko = reinterpret_cast<Mix_Chunk *>(&temp);
    tempor[15] = 9;
    temp_alue.w = 5;
    demo_reset();
    EXPECT_EQ(ladattavat_kuvat[7], name);
    EXPECT_EQ(skenet[3], slot3);
    EXPECT_EQ(kuvat[2], nullptr);
    EXPECT_EQ(screen, nullptr);
    EXPECT_EQ(nappi, nullptr);
    EXPECT_EQ(metsa, nullptr);
    EXPECT_EQ(lepikko, nullptr);
    EXPECT_EQ(tempor[15], 0);
    EXPECT_EQ(temp_alue.w, 0);
}

}  // namespace
