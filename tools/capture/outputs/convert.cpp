#include "convert.h"

#include <algorithm>
#include <cstring>

namespace capture {

namespace {

// For each output column (or row), the frame's column (row) it shows, or -1
// in a bar.
std::vector<int> source_of(int output, int offset, int scale, int frame)
{
    std::vector<int> map((size_t)output, -1);
    for (int i = 0; i < output; i++) {
        int inside = i - offset;
        if (inside >= 0 && inside / scale < frame)
            map[(size_t)i] = inside / scale;
    }
    return map;
}

// BT.709: Y' = 0.2126 R + 0.7152 G + 0.0722 B; Cb and Cr are B - Y' and
// R - Y' brought to -0.5..0.5; then limited range: Y' to 16..235, Cb and Cr
// to 16..240 around 128. In single precision, which the compiler turns into
// vector code on any x86-64; a value is rounded once, at the end.
constexpr float KR = 0.2126f, KB = 0.0722f, KG = 1.0f - KR - KB;
constexpr float YS = 219.0f / 255.0f, CS = 224.0f / 255.0f;
constexpr float CB = CS / (2.0f * (1.0f - KB)), CR = CS / (2.0f * (1.0f - KR));
// Cb and Cr are kept around 0 until the end, where 128 comes in.
inline float luma(float r, float g, float b)
{
    return 16.0f + YS * (KR * r + KG * g + KB * b);
}
inline float cb_of(float r, float g, float b)
{
    return CB * ((1.0f - KB) * b - KR * r - KG * g);
}
inline float cr_of(float r, float g, float b)
{
    return CR * ((1.0f - KR) * r - KG * g - KB * b);
}
// To 8 bits, to the nearest (the values lie within 16..240).
inline std::uint8_t y8(float y)
{
    return (std::uint8_t)(y + 0.5f);
}
// The mean of four chroma values, to 8 bits.
inline std::uint8_t c8(float sum4)
{
    return (std::uint8_t)(128.5f + 0.25f * sum4);
}

// The channels of a word in the display's usual layout, 0x00RRGGBB, or by
// the picture's own masks in any other.
struct Usual {
    static float r(const Picture &, std::uint32_t w) { return (float)(int)(w >> 16 & 0xff); }
    static float g(const Picture &, std::uint32_t w) { return (float)(int)(w >> 8 & 0xff); }
    static float b(const Picture &, std::uint32_t w) { return (float)(int)(w & 0xff); }
};
struct ByMasks {
    static float r(const Picture &p, std::uint32_t w) { return p.r(w); }
    static float g(const Picture &p, std::uint32_t w) { return p.g(w); }
    static float b(const Picture &p, std::uint32_t w) { return p.b(w); }
};

bool usual_layout(const Picture &p)
{
    return p.rmask == 0xff0000 && p.gmask == 0x00ff00 && p.bmask == 0x0000ff && p.rshift == 16 &&
           p.gshift == 8 && p.bshift == 0;
}

// Pixels of the frame: their Y' to 8 bits, their Cb and Cr as they are.
template <class Layout>
void pixels_yuv(const Picture &p, const std::uint32_t *words, size_t n, std::uint8_t *ys, float *cb, float *cr)
{
    for (size_t x = 0; x < n; x++) {
        float r = Layout::r(p, words[x]), g = Layout::g(p, words[x]), b = Layout::b(p, words[x]);
        ys[x] = y8(luma(r, g, b));
        cb[x] = cb_of(r, g, b);
        cr[x] = cr_of(r, g, b);
    }
}

// The frame at its own size, 2 x 2 pixels to a chroma sample: the ordinary
// video, and the one that must be quick.
template <class Layout>
void yuv420_unscaled(const Picture &p, std::uint8_t *ys, std::uint8_t *us, std::uint8_t *vs)
{
    const int w = p.w, h = p.h, cw = w / 2;
    std::vector<float> cb(2 * (size_t)w), cr(2 * (size_t)w);
    for (int y = 0; y + 1 < h; y += 2) {
        // Two rows at once: they are next to each other in the picture.
        pixels_yuv<Layout>(p, &p.words[(size_t)y * w], 2 * (size_t)w, ys + (size_t)y * w, cb.data(), cr.data());
        const float *cb1 = cb.data() + w, *cr1 = cr.data() + w;
        std::uint8_t *u = us + (size_t)(y / 2) * cw, *v = vs + (size_t)(y / 2) * cw;
        for (int x = 0; x < cw; x++) {
            u[x] = c8(cb[2 * x] + cb[2 * x + 1] + cb1[2 * x] + cb1[2 * x + 1]);
            v[x] = c8(cr[2 * x] + cr[2 * x + 1] + cr1[2 * x] + cr1[2 * x + 1]);
        }
    }
}

}  // namespace

Geometry scaled_geometry(int scale)
{
    Geometry g;
    g.scale = scale;
    g.width = kFrameWidth * scale;
    g.height = kFrameHeight * scale;
    return g;
}

Geometry sized_geometry(int height)
{
    Geometry g;
    g.scale = std::max(1, height / kFrameHeight);
    g.height = height;
    g.width = height * 16 / 9;
    // Even offsets: chroma samples then never straddle the frame's edge.
    g.x = (g.width - kFrameWidth * g.scale) / 2 / 2 * 2;
    g.y = (g.height - kFrameHeight * g.scale) / 2 / 2 * 2;
    return g;
}

void to_rgb(const Picture &p, const Geometry &g, std::vector<std::uint8_t> &out)
{
    out.assign((size_t)g.width * g.height * 3, 0);
    std::vector<int> columns = source_of(g.width, g.x, g.scale, p.w);
    std::vector<int> rows = source_of(g.height, g.y, g.scale, p.h);
    const size_t stride = (size_t)g.width * 3;
    for (int y = 0; y < g.height; y++) {
        int sy = rows[(size_t)y];
        if (sy < 0)
            continue;
        std::uint8_t *row = &out[stride * (size_t)y];
        if (y > 0 && rows[(size_t)y - 1] == sy) {
            // The same row of the frame as the one above.
            std::memcpy(row, row - stride, stride);
            continue;
        }
        const std::uint32_t *words = &p.words[(size_t)sy * p.w];
        for (int x = 0; x < g.width; x++) {
            int sx = columns[(size_t)x];
            if (sx < 0)
                continue;
            std::uint32_t word = words[sx];
            row[3 * x] = p.r(word);
            row[3 * x + 1] = p.g(word);
            row[3 * x + 2] = p.b(word);
        }
    }
}

void to_yuv420(const Picture &p, const Geometry &g, std::vector<std::uint8_t> &out)
{
    const int cw = g.width / 2, ch = g.height / 2;
    const size_t luma_size = (size_t)g.width * g.height, chroma_size = (size_t)cw * ch;
    out.resize(luma_size + 2 * chroma_size);
    std::uint8_t *ys = out.data(), *us = ys + luma_size, *vs = us + chroma_size;
    if (g.scale == 1 && g.width == p.w && g.height == p.h && p.w % 2 == 0 && p.h % 2 == 0) {
        if (usual_layout(p))
            yuv420_unscaled<Usual>(p, ys, us, vs);
        else
            yuv420_unscaled<ByMasks>(p, ys, us, vs);
        return;
    }

    // Each pixel of the frame once: its Y', its Cb and Cr.
    const size_t n = (size_t)p.w * p.h;
    std::vector<std::uint8_t> fy(n);
    std::vector<float> fu(n), fv(n);
    if (usual_layout(p))
        pixels_yuv<Usual>(p, p.words.data(), n, fy.data(), fu.data(), fv.data());
    else
        pixels_yuv<ByMasks>(p, p.words.data(), n, fy.data(), fu.data(), fv.data());
    std::vector<int> columns = source_of(g.width, g.x, g.scale, p.w);
    std::vector<int> rows = source_of(g.height, g.y, g.scale, p.h);

    for (int y = 0; y < g.height; y++) {
        std::uint8_t *row = ys + (size_t)y * g.width;
        int sy = rows[(size_t)y];
        if (sy < 0) {
            std::memset(row, 16, (size_t)g.width);
            continue;
        }
        if (y > 0 && rows[(size_t)y - 1] == sy) {
            std::memcpy(row, row - g.width, (size_t)g.width);
            continue;
        }
        for (int x = 0; x < g.width; x++) {
            int sx = columns[(size_t)x];
            row[x] = sx < 0 ? 16 : fy[(size_t)sy * p.w + sx];
        }
    }

    // A chroma sample covers output pixels 2cx, 2cx + 1 of rows 2cy, 2cy + 1.
    // At an even scale, from an even place, those four are one pixel of the
    // frame (or bar): its chroma whole.
    const bool whole = g.scale % 2 == 0 && g.x % 2 == 0 && g.y % 2 == 0;
    auto chroma = [&](const std::vector<float> &plane, int sx, int sy) {
        return sx < 0 || sy < 0 ? 0.0f : plane[(size_t)sy * p.w + sx];
    };
    for (int cy = 0; cy < ch; cy++) {
        int r0 = rows[(size_t)2 * cy], r1 = rows[(size_t)2 * cy + 1];
        std::uint8_t *u = us + (size_t)cy * cw, *v = vs + (size_t)cy * cw;
        if (cy > 0 && r0 == rows[(size_t)2 * cy - 2] && r1 == rows[(size_t)2 * cy - 1]) {
            // The same rows of the frame as the chroma row above.
            std::memcpy(u, u - cw, (size_t)cw);
            std::memcpy(v, v - cw, (size_t)cw);
            continue;
        }
        for (int cx = 0; cx < cw; cx++) {
            int c0 = columns[(size_t)2 * cx], c1 = columns[(size_t)2 * cx + 1];
            if (whole) {
                u[cx] = c8(4.0f * chroma(fu, c0, r0));
                v[cx] = c8(4.0f * chroma(fv, c0, r0));
            } else {
                u[cx] = c8(chroma(fu, c0, r0) + chroma(fu, c1, r0) + chroma(fu, c0, r1) + chroma(fu, c1, r1));
                v[cx] = c8(chroma(fv, c0, r0) + chroma(fv, c1, r0) + chroma(fv, c0, r1) + chroma(fv, c1, r1));
            }
        }
    }
}

}  // namespace capture
