#pragma once

#include <emmintrin.h>

// Delay lines of a power-of-two length, read and written four samples at a
// time, one lane per sample, with the arithmetic of a sample-by-sample read:
// (1 - u) x[r] + u x[r - 1], r being the sample's write position less its
// whole delay and u the delay's fraction.
namespace four_sample_lines
{
// Reads each of `lines` (which share the write positions and the delays)
// for the four samples written from writeAt on.
template <int N>
inline void read (const float* const (&lines)[N], __m128 (&out)[N], int mask, int writeAt, __m128i whole, __m128 fraction)
{
    const __m128 keep = _mm_sub_ps (_mm_set1_ps (1.0f), fraction);

    // The same whole delay for all four (a steady or slowly moving delay):
    // neighbours in a row, two vector loads a line.
    const int r0 = (writeAt - _mm_cvtsi128_si32 (whole)) & mask;
    const __m128i same = _mm_cmpeq_epi32 (whole, _mm_shuffle_epi32 (whole, _MM_SHUFFLE (0, 0, 0, 0)));
    if (r0 >= 1 && r0 + 4 <= mask + 1 && _mm_movemask_ps (_mm_castsi128_ps (same)) == 15)
    {
        for (int n = 0; n < N; ++n)
            out[n] = _mm_add_ps (_mm_mul_ps (keep, _mm_loadu_ps (lines[n] + r0)), _mm_mul_ps (fraction, _mm_loadu_ps (lines[n] + r0 - 1)));
        return;
    }

    const __m128i maskLanes = _mm_set1_epi32 (mask);
    const __m128i writes = _mm_add_epi32 (_mm_set1_epi32 (writeAt), _mm_setr_epi32 (0, 1, 2, 3));
    const __m128i at = _mm_and_si128 (_mm_sub_epi32 (writes, whole), maskLanes);
    const __m128i before = _mm_and_si128 (_mm_sub_epi32 (at, _mm_set1_epi32 (1)), maskLanes);
    alignas (16) int r[4], rBefore[4];
    _mm_store_si128 ((__m128i*) r, at);
    _mm_store_si128 ((__m128i*) rBefore, before);
    for (int n = 0; n < N; ++n)
    {
        const float* const x = lines[n];
        out[n] = _mm_add_ps (_mm_mul_ps (keep, _mm_setr_ps (x[r[0]], x[r[1]], x[r[2]], x[r[3]])),
                             _mm_mul_ps (fraction, _mm_setr_ps (x[rBefore[0]], x[rBefore[1]], x[rBefore[2]], x[rBefore[3]])));
    }
}

// Writes four samples from position `at` on, round the end of the line.
inline void write (float* line, int mask, int at, __m128 values)
{
    if (at + 4 <= mask + 1)
    {
        _mm_storeu_ps (line + at, values);
        return;
    }
    alignas (16) float v[4];
    _mm_store_ps (v, values);
    for (int s = 0; s < 4; ++s)
        line[(at + s) & mask] = v[s];
}
} // namespace four_sample_lines
