// The demo's facts that every player of it needs, once: how long it plays,
// the frame it shows, and its scenes by slot. The demo itself sets its video
// mode and ends its main loop by these; the capture tool sizes its frames,
// its length and its contact sheet by them; the page has them from its
// WebAssembly module.
#pragma once

#include <cstdint>

namespace playback {

// The main loop ends at the first pass whose tick reading is past this,
// loading included: the demo's length, and the capture's.
constexpr std::uint32_t length_ms = 31500;
constexpr std::uint64_t length_us = (std::uint64_t)length_ms * 1000;

// The frame: the video mode the demo sets, and every picture it flips.
constexpr int frame_width = 640;
constexpr int frame_height = 480;
constexpr int frame_bits = 32;

// A slot of the scene table: the scene's short name, what a viewer sees in
// it, and whether it ever plays.
struct Scene {
    const char *name;
    const char *what;
    bool plays;
};

constexpr int scene_slots = 8;

// By slot. Slot 6 never plays: scene 5 hands over to slot 7.
inline constexpr Scene scenes[scene_slots] = {
    {"logo", "the logo crumbles into black", true},
    {"picture", "a picture drifts right, bobbing", true},
    {"slides", "a slide along the top, four stamps", true},
    {"starburst", "a starburst of glowing lines", true},
    {"rotozoomer", "a zooming picture that rocks and shakes", true},
    {"strip", "a scrolling strip, a sliding picture", true},
    {"empty", "nothing: never plays", false},
    {"the end", "the end title, a leap and a streak", true},
};

// The scene's short name, or "none" for a number outside the table.
constexpr const char *scene_name(int slot)
{
    return slot >= 0 && slot < scene_slots ? scenes[slot].name : "none";
}

}  // namespace playback
