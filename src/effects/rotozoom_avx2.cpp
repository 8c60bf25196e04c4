/*
 * Fills a span of 32-bit pixels by stepping texture coordinates with 8 fractional bits in eight
 * lanes at once: each lane's coordinates become a byte offset into the picture, and the words at
 * those offsets are gathered and stored together.
 */
#include "effects/rotozoom_avx2.h"

#ifdef ROTOZOOM_AVX2
#include <immintrin.h>

__attribute__((target("avx2"))) int64_t rotozoom_gather8(uint32_t *kohde, const uint8_t *pikselit, size_t pitch,
                                                         uint32_t u, uint32_t v, uint32_t du, uint32_t dv, int64_t n)
{
    const __m256i askeleet = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    // Lane i starts at u + i·du; for u = 0x100 and du = 0x80 the lanes hold 0x100, 0x180, 0x200,
    // …, which are columns 1, 1, 2, ….
    __m256i uu = _mm256_add_epi32(_mm256_set1_epi32((int)u), _mm256_mullo_epi32(askeleet, _mm256_set1_epi32((int)du)));
    __m256i vv = _mm256_add_epi32(_mm256_set1_epi32((int)v), _mm256_mullo_epi32(askeleet, _mm256_set1_epi32((int)dv)));
    const __m256i du8 = _mm256_set1_epi32((int)(8 * du)), dv8 = _mm256_set1_epi32((int)(8 * dv));
    const __m256i rivin_pituus = _mm256_set1_epi32((int)pitch);
    int64_t k = 0;
    for (; k + 8 <= n; k += 8) {
        // Offset = (v >> 8)·pitch + (u >> 8)·4; the offsets are already in bytes, so the gather's
        // scale is 1.
        const __m256i paikat = _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srli_epi32(vv, 8), rivin_pituus),
                                                _mm256_slli_epi32(_mm256_srli_epi32(uu, 8), 2));
        _mm256_storeu_si256((__m256i *)(kohde + k), _mm256_i32gather_epi32((const int *)pikselit, paikat, 1));
        uu = _mm256_add_epi32(uu, du8);
        vv = _mm256_add_epi32(vv, dv8);
    }
    return k;
}

#endif
