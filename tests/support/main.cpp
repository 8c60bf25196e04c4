// The test binary's entry.
#include <cstdlib>

#include <gtest/gtest.h>

#include "support/fake_sdl.h"

// The tests run headless: dummy video and audio unless the caller says otherwise.
int main(int argc, char **argv)
{
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    fake::reset();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

