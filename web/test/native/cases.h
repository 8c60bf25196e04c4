// The cases on which the web SDL is held against the real SDL. The same case
// code (cases.inc) is compiled once over each library; these types, plain
// C++, carry cases in and outcomes out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace websdl_cases {

// SDL 1.2's flag values, for the cases.
const std::uint32_t KEY_FLAG = 0x00001000;  // SDL_SRCCOLORKEY
const std::uint32_t RLE_FLAG = 0x00004000;  // SDL_RLEACCEL

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const Rect &o) const { return x == o.x && y == o.y && w == o.w && h == o.h; }
};

// A picture blitted onto the display, which holds a background pattern.
struct BlitCase {
    std::string name;
    int src_w = 40, src_h = 30;
    std::uint32_t key_flag = 0;  // SDL_SetColorKey's flag, 0 for no key
    std::uint32_t key = 0;       // its key
    bool key_mapped_black = false;  // the key is SDL_MapRGB(format, 0, 0, 0) instead
    bool with_srcrect = false;
    Rect srcrect;
    bool null_dstrect = false;
    Rect dstrect;                // w and h are set too: the blit must ignore them
    bool lock_src = false, lock_dst = false;
};

// A fill of the display, which holds a background pattern.
struct FillCase {
    std::string name;
    bool null_rect = false;
    Rect rect;
    std::uint32_t color = 0;
};

// A picture of the given masks converted with SDL_DisplayFormat.
struct ConvertCase {
    std::string name;
    std::uint32_t rmask, gmask, bmask, amask;
    std::uint32_t key_flag = 0, key = 0;
    bool key_mapped_black = false;
};

struct Outcome {
    int result = 0;
    Rect rect_after;             // the destination or fill rectangle afterwards
    Rect srcrect_after;
    std::uint32_t flags = 0;     // the picture's (or the copy's) flags of interest
    std::uint32_t colorkey = 0;
    int must_lock = 0;
    int w = 0, h = 0, pitch = 0;
    std::uint32_t masks[4] = {0, 0, 0, 0};
    std::vector<std::uint32_t> words;  // the display's (or the copy's) pixel words
};

// The display as both libraries set it up.
struct DisplayFacts {
    int w = 0, h = 0, pitch = 0, bits = 0, bytes = 0;
    std::uint32_t masks[4] = {0, 0, 0, 0};
    int must_lock = 0;
    bool all_black = false;
    std::uint32_t black = 0, white = 0, grey = 0;  // SDL_MapRGB of 0,0,0 / 255,255,255 / 1,2,3
    int lock_result = 0, locked_twice_blit = 0;    // SDL_LockSurface; a blit onto it while locked
    bool pixels_while_locked = false;
};

// One library: sets the display up, runs cases, shuts down.
struct Library {
    bool (*open)();
    void (*close)();
    DisplayFacts (*display)();
    Outcome (*blit)(const BlitCase &);
    Outcome (*fill)(const FillCase &);
    Outcome (*convert)(const ConvertCase &);
    // A picture file loaded, converted to the display's format and keyed on
    // black if asked, then blitted across the display's top-left corner:
    // words holds the copy's words followed by the display's.
    Outcome (*picture)(const std::string &path, bool keyed);
};

extern const Library real_sdl;
extern const Library web_sdl;

// The words of the background and of the test picture: varied top bytes,
// black, and a few values that keys use.
std::uint32_t background_word(int x, int y);
std::uint32_t picture_word(int x, int y);

}  // namespace websdl_cases
