// The video's 4:2:0 conversion against a direct computation from its
// definition: BT.709 Y'CbCr in limited range, each chroma sample the mean of
// the four output pixels it covers (black in the bars). The frame's colour
// swings from row to row, red to blue and back, so a chroma sample that
// pairs the wrong rows is off by tens of levels, far past the one level
// that single against double precision may differ by.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "outputs/convert.h"

namespace capture {
namespace {

struct Rgb {
    int r, g, b;
};

// Even rows reddish, odd rows bluish, both drifting along the row and down
// the frame, so that no two neighbouring rows or columns agree.
Rgb colour_at(int x, int y)
{
    if (y % 2 == 0)
        return {150 + (x * 7 + y) % 100, 20 + y % 40, 30 + x % 50};
    return {10 + (y * 3) % 40, 40 + (x + y) % 60, 160 + (x * 5) % 90};
}

// The frame, its words in the given layout.
Picture frame(int rshift, int gshift, int bshift)
{
    Picture p;
    p.w = kFrameWidth;
    p.h = kFrameHeight;
    p.rshift = rshift;
    p.gshift = gshift;
    p.bshift = bshift;
    p.rmask = 0xffu << rshift;
    p.gmask = 0xffu << gshift;
    p.bmask = 0xffu << bshift;
    p.words.resize((size_t)p.w * p.h);
    for (int y = 0; y < p.h; y++) {
        for (int x = 0; x < p.w; x++) {
            Rgb c = colour_at(x, y);
            p.words[(size_t)y * p.w + x] = (std::uint32_t)c.r << rshift | (std::uint32_t)c.g << gshift |
                                           (std::uint32_t)c.b << bshift;
        }
    }
    return p;
}

// The colour of output pixel (x, y): the frame's pixel it enlarges, or black.
Rgb output_colour(const Geometry &g, int x, int y)
{
    int fx = x - g.x, fy = y - g.y;
    if (fx < 0 || fy < 0 || fx / g.scale >= kFrameWidth || fy / g.scale >= kFrameHeight)
        return {0, 0, 0};
    return colour_at(fx / g.scale, fy / g.scale);
}

// BT.709, limited range.
const double KR = 0.2126, KB = 0.0722;
double luma(const Rgb &c)
{
    return KR * c.r + (1 - KR - KB) * c.g + KB * c.b;
}
double y_of(const Rgb &c)
{
    return 16 + 219.0 / 255 * luma(c);
}
double cb_of(const Rgb &c)
{
    return 128 + 224.0 / 255 * (c.b - luma(c)) / (2 * (1 - KB));
}
double cr_of(const Rgb &c)
{
    return 128 + 224.0 / 255 * (c.r - luma(c)) / (2 * (1 - KR));
}

struct Case {
    std::string name;
    Geometry geometry;
    int rshift, gshift, bshift;
};

void PrintTo(const Case &c, std::ostream *out)
{
    *out << c.name;
}

class Yuv420 : public ::testing::TestWithParam<Case> {};

TEST_P(Yuv420, EachSampleIsTheDirectComputationWithinOneLevel)
{
    const Case &c = GetParam();
    const Geometry &g = c.geometry;
    std::vector<std::uint8_t> out;
    to_yuv420(frame(c.rshift, c.gshift, c.bshift), g, out);
    const int cw = g.width / 2, ch = g.height / 2;
    ASSERT_EQ(out.size(), (size_t)g.width * g.height + 2 * (size_t)cw * ch);
    const std::uint8_t *ys = out.data(), *us = ys + (size_t)g.width * g.height, *vs = us + (size_t)cw * ch;

    int wrong = 0;
    auto expect_near = [&](const char *plane, int x, int y, int got, double want) {
        if (std::abs(got - want) > 1.0 && wrong++ < 5)
            ADD_FAILURE() << plane << " at (" << x << ", " << y << "): " << got << ", directly " << want;
    };
    for (int y = 0; y < g.height; y++) {
        for (int x = 0; x < g.width; x++)
            expect_near("Y'", x, y, ys[(size_t)y * g.width + x], y_of(output_colour(g, x, y)));
    }
    for (int cy = 0; cy < ch; cy++) {
        for (int cx = 0; cx < cw; cx++) {
            double cb = 0, cr = 0;
            for (int dy = 0; dy < 2; dy++) {
                for (int dx = 0; dx < 2; dx++) {
                    Rgb pixel = output_colour(g, 2 * cx + dx, 2 * cy + dy);
                    cb += cb_of(pixel) / 4;
                    cr += cr_of(pixel) / 4;
                }
            }
            expect_near("Cb", cx, cy, us[(size_t)cy * cw + cx], cb);
            expect_near("Cr", cx, cy, vs[(size_t)cy * cw + cx], cr);
        }
    }
    EXPECT_EQ(wrong, 0) << "samples off by more than one level";
}

std::vector<Case> cases()
{
    return {
        {"frame_size", scaled_geometry(1), 16, 8, 0},
        {"frame_size_other_layout", scaled_geometry(1), 0, 8, 16},
        {"scale_2", scaled_geometry(2), 16, 8, 0},
        {"scale_3", scaled_geometry(3), 16, 8, 0},
        {"scale_3_other_layout", scaled_geometry(3), 8, 16, 24},
        {"1080p_with_bars", sized_geometry(1080), 16, 8, 0},
    };
}

std::string case_name(const ::testing::TestParamInfo<Case> &info)
{
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Geometries, Yuv420, ::testing::ValuesIn(cases()), case_name);

}  // namespace
}  // namespace capture
