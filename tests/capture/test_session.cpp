// The timeline's passes line against the main loop's own count. The demo
// plays on the capture's virtual clock, and every poll for events is
// counted: the main loop polls once a pass, and nothing else in the demo
// polls, so the polls are its passes. The wait before loading is no pass.
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <string>
#include <unistd.h>

#include <SDL.h>
#include <gtest/gtest.h>

#include "outputs/timeline.h"
#include "recording/session.h"
#include "runtime/runtime.h"

namespace {

long polls = 0;

}  // namespace

extern "C" {

int __real_SDL_PollEvent(SDL_Event *event);

int __wrap_SDL_PollEvent(SDL_Event *event)
{
    polls++;
    return __real_SDL_PollEvent(event);
}

}  // extern "C"

namespace capture {
namespace {

struct Costs {
    std::uint64_t pass_us, flip_us;
};

void PrintTo(const Costs &costs, std::ostream *out)
{
    *out << "pass " << costs.pass_us << " us, flip " << costs.flip_us << " us";
}

class PassesLine : public ::testing::TestWithParam<Costs> {};

TEST_P(PassesLine, CountsTheMainLoopsPassesAndNoOtherWait)
{
    Settings settings;
    settings.clock.pass_us = GetParam().pass_us;
    settings.clock.flip_us = GetParam().flip_us;
    Session session(settings, [](int, const PictureRef &) {});

    char *was = getcwd(nullptr, 0);
    ASSERT_EQ(chdir(MEDIA_DIR), 0);
    polls = 0;
    int status = play_demo(session);
    release_sounds();
    demo_reset();
    ASSERT_EQ(chdir(was), 0);
    std::free(was);

    ASSERT_EQ(status, 0);
    // A whole run: thousands of passes.
    EXPECT_GT(polls, 1000);
    EXPECT_EQ(session.passes(), polls);
    std::string text = timeline_text(session, {}, session.now_us());
    EXPECT_NE(text.find("\npasses " + std::to_string(polls) + "\n"), std::string::npos) << text;
}

// The usual costs, and dearer passes and flips, which make fewer of them.
INSTANTIATE_TEST_SUITE_P(Costs, PassesLine, ::testing::Values(Costs{1000, 2000}, Costs{4000, 9000}),
                         [](const ::testing::TestParamInfo<Costs> &param_info) {
                             return "pass" + std::to_string(param_info.param.pass_us) + "us_flip" +
                                    std::to_string(param_info.param.flip_us) + "us";
                         });

}  // namespace
}  // namespace capture
