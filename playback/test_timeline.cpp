// The one time formatter and the timeline's lines, against their text as
// the grammar in timeline.h gives it and its readers expect it.
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "timeline.h"

namespace playback {
namespace {

struct TimeCase {
    std::uint64_t us;
    TimeUnit unit;
    int least_decimals;
    const char *text;
};

const TimeCase time_cases[] = {
    {501000, TimeUnit::ms, 6, "501.000"},        // the timeline's times: all three decimals
    {31501001, TimeUnit::ms, 6, "31501.001"},
    {0, TimeUnit::ms, 6, "0.000"},
    {12500000, TimeUnit::s, 3, "12.500"},        // a still's name: at least three
    {2000100, TimeUnit::s, 3, "2.0001"},
    {12345678, TimeUnit::s, 3, "12.345678"},
    {31500000, TimeUnit::s, 0, "31.5"},          // a message: as few as it needs
    {12000000, TimeUnit::s, 0, "12"},
    {1, TimeUnit::s, 0, "0.000001"},
    {18446744073709551615ull, TimeUnit::ms, 6, "18446744073709551.615"},
};

TEST(TimeText, IsExactAndDropsOnlyTheZerosAskedFor)
{
    for (const TimeCase &c : time_cases)
        EXPECT_EQ(time_text(c.us, c.unit, c.least_decimals), c.text)
            << c.us << " us in " << (c.unit == TimeUnit::ms ? "ms" : "s") << ", at least " << c.least_decimals;
}

TEST(TimelineLines, FollowTheGrammar)
{
    const std::pair<std::string, const char *> lines[] = {
        {timeline::count("passes", 10334), "passes 10334"},
        {timeline::time("pass_ms", 2500), "pass_ms 2.500"},
        {timeline::audio(44100, 2, 1024), "audio 44100 2 1024"},
        {timeline::music(501000, "soikkelimetsa.mp3", -1, 2000, 25),
         "music 501.000 soikkelimetsa.mp3 loops -1 fade 2000 volume 25"},
        {timeline::scene(4, 12011000, 12011), "scene 4 12011.000 clock 12011"},
        {timeline::sample(14015250, "tajuu", 1, 48510), "sample 14015.250 tajuu channel 1 frames 48510"},
        {timeline::still(750, 12500000, "4:0.489", "scene4_at_0.489s.png"),
         "still 750 12500.000 4:0.489 scene4_at_0.489s.png"},
    };
    for (const auto &line : lines)
        EXPECT_EQ(line.first, line.second);
}

}  // namespace
}  // namespace playback
