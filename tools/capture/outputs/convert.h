// A flipped picture turned into what an output takes: 8-bit RGB for the PNGs
// and the lossless copy, or Y'CbCr 4:2:0 by BT.709 for the video. An output
// picture may be the frame enlarged by a whole scale, pixel for pixel, and
// placed in a larger picture with black bars around it.
#pragma once

#include <cstdint>
#include <vector>

#include "playback/facts.h"
#include "recording/session.h"

namespace capture {

// The demo's frame.
constexpr int kFrameWidth = playback::frame_width;
constexpr int kFrameHeight = playback::frame_height;

// Where the frame lies in the output picture: enlarged `scale` times, its
// top left corner at (x, y) of a width x height picture.
struct Geometry {
    int scale = 1;
    int width = kFrameWidth, height = kFrameHeight;
    int x = 0, y = 0;
};

// The frame enlarged `scale` times, nothing around it.
Geometry scaled_geometry(int scale);
// The largest whole scale whose frame fits `height`, centred in a 16:9
// picture of that height (1080: the frame at 1280 x 960 in 1920 x 1080).
Geometry sized_geometry(int height);

// Packed RGB, 3 bytes a pixel, rows top to bottom; the bars are black.
void to_rgb(const Picture &picture, const Geometry &geometry, std::vector<std::uint8_t> &out);

// Planar Y'CbCr 4:2:0 (the Y plane, then Cb, then Cr, each row after row),
// by the BT.709 matrix, in limited range (Y' 16 to 235, Cb and Cr 16 to 240).
// Each chroma sample is the mean of the four pixels it covers; where the
// scale is even, those four are one pixel of the frame, whose colour it then
// keeps whole. The bars are black (16, 128, 128).
void to_yuv420(const Picture &picture, const Geometry &geometry, std::vector<std::uint8_t> &out);

}  // namespace capture
