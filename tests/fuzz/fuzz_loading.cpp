// The libFuzzer entry for the demo's loading path (see load_input.h); built
// and run by tests/fuzz/fuzz.sh, never by the normal build.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <SDL_mixer.h>

#include "load_input.h"

// SDL_image and SDL_mixer are Debian's builds, without the fuzzer's
// instrumentation, so the fuzzer sees the library's progress only through
// what comes out of it: how far into the file it read, how many reads it
// made, and what it said. Each of those marks a counter here, which the
// fuzzer counts as coverage.
__attribute__((section("__libfuzzer_extra_counters"))) static std::uint8_t outcome_counters[13][3][512];

static void mark(int kind, int what, std::size_t value)
{
    outcome_counters[kind][what][value < 511 ? value : 511] = 1;
}

static std::size_t hash(const std::string &text)
{
    std::size_t h = 5381;
    for (char c : text)
        h = h * 33 + (unsigned char)c;
    return h % 509;
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::open_devices();
    // The audio device's thread must stop before the process tears down
    // the libraries under it: at the end of a run it once crashed there,
    // with no input running. SDL itself stays up, as the leak checker at
    // exit expects of what is still reachable.
    std::atexit([] { Mix_CloseAudio(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::Outcome out = fuzz::load_input(data, size);
    if (out.kind < 0)
        return 0;
    // Distances in steps of 16 bytes, so that a longer read is new.
    mark(out.kind, 0, out.furthest / 16);
    mark(out.kind, 1, (std::size_t)out.reads);
    mark(out.kind, 2, out.loaded ? 510 + (out.w > 64) : hash(out.reason));
    return 0;
}
