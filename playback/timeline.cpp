/*
 * Builds each timeline line as space-separated words, with every time written by time_text in
 * milliseconds. time_text prints the quotient and remainder as integers, so no floating-point
 * rounding enters, then trims trailing zeros.
 */
#include "timeline.h"

#include <algorithm>
#include <cstdio>

namespace playback {

std::string time_text(std::uint64_t us, TimeUnit unit, int least_decimals)
{
    const bool ms = unit == TimeUnit::ms;
    const std::uint64_t whole = ms ? 1000 : 1000000;
    char text[48];
    // Integer division and remainder keep the value exact: 31501001 us in ms prints "31501" and
    // "001". The 48-byte buffer fits the largest uint64 with its point and decimals.
    std::snprintf(text, sizeof text, ms ? "%llu.%03llu" : "%llu.%06llu", (unsigned long long)(us / whole),
                  (unsigned long long)(us % whole));
    std::string s = text;
    const std::size_t point = s.find('.');
    // Zeros go only while more than least_decimals are left, and a negative count acts as 0:
    // 31500000 us in s with 0 goes from "31.500000" to "31.5".
    while (s.size() > point + 1 + (std::size_t)std::max(least_decimals, 0) && s.back() == '0')
        s.pop_back();
    // With no decimals left, as in "12." from 12000000 us, the point goes too.
    if (s.back() == '.')
        s.pop_back();
    return s;
}

namespace timeline {

namespace {

// The default of six least decimals is above the three that ms has, so all three always stay.
std::string ms(std::uint64_t us)
{
    return time_text(us, TimeUnit::ms);
}

}  // namespace

std::string heading()
{
    return "# what the capture saw, in virtual milliseconds from tick 0";
}

std::string count(const char *key, long long n)
{
    return std::string(key) + " " + std::to_string(n);
}

std::string time(const char *key, std::uint64_t us)
{
    return std::string(key) + " " + ms(us);
}

std::string audio(int frequency, int channels, int chunksize)
{
    return "audio " + std::to_string(frequency) + " " + std::to_string(channels) + " " + std::to_string(chunksize);
}

std::string music(std::uint64_t at_us, const std::string &file, int loops, int fade_ms, int volume)
{
    return "music " + ms(at_us) + " " + file + " loops " + std::to_string(loops) + " fade " + std::to_string(fade_ms) +
           " volume " + std::to_string(volume);
}

std::string scene(int slot, std::uint64_t at_us, std::uint32_t clock)
{
    return "scene " + std::to_string(slot) + " " + ms(at_us) + " clock " + std::to_string(clock);
}

std::string sample(std::uint64_t at_us, const std::string &name, int channel, std::uint64_t frames)
{
    return "sample " + ms(at_us) + " " + name + " channel " + std::to_string(channel) + " frames " +
           std::to_string(frames);
}

std::string still(int frame, std::uint64_t at_us, const std::string &item, const std::string &file)
{
    return "still " + std::to_string(frame) + " " + ms(at_us) + " " + item + " " + file;
}

}  // namespace timeline

}  // namespace playback
