// The rotozoomer's copy of 8 pixels at a time with AVX2. It lives in a unit
// of its own (rotozoom_avx2.cpp) because <immintrin.h> alone takes about a
// second to compile, which no other source should pay.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__GNUC__) && defined(__x86_64__)
#define ROTOZOOM_AVX2 1

// Copies the span's pixels 8 at a time, pixel i from the picture (its pixels
// and pitch) at ((u + i du) >> 8, (v + i dv) >> 8), for as long as 8 are
// left of the n: their byte offsets in the picture worked out side by side,
// the words gathered. Returns how many it copied; the caller copies the rest
// (fewer than 8) one by one. The offsets must fit an int, and the CPU must
// have AVX2.
int64_t rotozoom_gather8(uint32_t *kohde, const uint8_t *pikselit, size_t pitch, uint32_t u, uint32_t v,
                         uint32_t du, uint32_t dv, int64_t n);

#endif
