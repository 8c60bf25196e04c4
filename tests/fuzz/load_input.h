// One fuzz input through the demo's loading path, shared by the fuzzer and
// the corpus test. An input is one byte that says what the file stands for,
// then the file: the byte modulo 13 is a slot of the picture catalogue
// (0 to 11), whose format and colour key the loading follows, or 12 for a
// sound sample. The seeds and the corpus are files in this form.
//
// The regression corpus (tests/fuzz/corpus) holds the fuzzer's finds,
// minimised: refused/ the inputs that crash, hang or exhaust SDL_image or
// SDL_mixer, which the check must turn away, and passed/ inputs that the
// check lets through to the library, for the sanitizers to watch it decode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

constexpr int sample_kind = 12;

struct Outcome {
    int kind = -1;            // the picture slot, or sample_kind
    bool refused = false;     // the check turned the file away before the library saw it
    bool loaded = false;      // the demo would hold it
    std::string reason;       // why it was refused or not loaded
    int w = 0, h = 0;         // a loaded picture's size
    std::size_t furthest = 0; // how far into the file the library read
    int reads = 0;            // how many reads it made
};

// Opens the headless display and audio device that loading needs, in the
// demo's formats; closes them.
void open_devices();
void close_devices();

// The demo's loading of one input: for a picture the check, IMG_Load's
// decoding (as for a file of the slot's name), the copy in the display's
// format and the colour key; for a sample the check and the WAV loading
// into the device's format. Frees whatever it loaded.
Outcome load_input(const std::uint8_t *data, std::size_t size);

// Whether the demo's check turns the input away before the library, and
// why: the first step of load_input, alone.
bool refused_by_check(const std::uint8_t *data, std::size_t size, std::string &reason);

}  // namespace fuzz
