// The virtual clock every player can run the demo on instead of the real
// one: time moves only where the demo waits or flips, by fixed amounts, so
// every run with the same costs draws the same passes at the same ticks and
// flips the same frames. The capture tool runs on it always; the page runs
// on it for its tests, and its JavaScript takes the costs from the module.
#pragma once

#include <cstdint>

namespace playback {

struct ClockCosts {
    // Virtual time added to every wait besides the wait itself: the scene's
    // drawing and the sleep's overshoot in one pass of the main loop.
    std::uint64_t pass_us = 1000;
    // Virtual time a flip takes.
    std::uint64_t flip_us = 2000;
};

class VirtualClock {
public:
    explicit VirtualClock(ClockCosts costs = ClockCosts()) : costs_(costs) {}

    const ClockCosts &costs() const { return costs_; }
    std::uint64_t now_us() const { return now_us_; }
    // The tick count the demo reads: whole milliseconds.
    std::uint32_t ticks() const { return (std::uint32_t)(now_us_ / 1000); }

    // A wait of `ms`, with the pass's cost.
    void wait(std::uint32_t ms) { now_us_ += (std::uint64_t)ms * 1000 + costs_.pass_us; }
    // A flip's cost.
    void flip() { now_us_ += costs_.flip_us; }

private:
    ClockCosts costs_;
    std::uint64_t now_us_ = 0;
};

}  // namespace playback
