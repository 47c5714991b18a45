#pragma once

#include "engine/DspState.h"

#include <emmintrin.h>

// Filters 1 and 2, the four-stage saturating ladders, as lanes 0 and 1 of
// SSE2 registers. setUp() takes the coefficients of a host sample; load()
// brings the filter state into registers, step() filters one oversampled
// step and leaves the four responses of both filters in DspState (where the
// type's tap points), store() puts the state back.
class LadderPair
{
public:
    struct State
    {
        __m128 y1, y2, y3, y4, sat1, sat2, sat3, sat4;
        __m128 sum;    // last stage plus its previous value: twice the feedback
        __m128 lastY4;
    };

    // Lane f holds filter f's stage gain g, feedback shaping a, feedback
    // amount q and input gain. The high-pass and band-pass responses are
    // only worked out when something reads them.
    void setUp(const float g[2], const float a[2], const float q[2], const float inputGain[2],
               bool highAndBandPass = true);

    State load(const DspState& s) const;
    void store(const State& state, DspState& s) const;
    // Filter 1 hears input1, filter 2 input2.
    inline void step(State& state, DspState& s, float input1, float input2) const;

private:
    alignas(16) float g[4] {}, a[4] {}, halfQ[4] {}, inputGain[4] {};
    bool highAndBand = true;
};

namespace ladder_pair_detail
{
// w - w^3 / 4 with w = v clamped to -1..1 (not-a-number counts as -1:
// maxps gives its second operand when the first is not a number). Clamping
// first costs two operations where choosing afterwards cost six, and the
// render is bound by how many vector operations it issues, not by this
// chain's length.
inline __m128 saturate(__m128 v)
{
    const __m128 w = _mm_min_ps(_mm_max_ps(v, _mm_set1_ps(-1.0f)), _mm_set1_ps(1.0f));
    return _mm_sub_ps(w, _mm_mul_ps(_mm_mul_ps(w, w), _mm_mul_ps(w, _mm_set1_ps(0.25f))));
}
}

inline void LadderPair::step(State& t, DspState& s, float input1, float input2) const
{
    using ladder_pair_detail::saturate;
    const __m128 vg = _mm_load_ps(g);
    const __m128 x = _mm_setr_ps(input1, input2, 0.0f, 0.0f);
    // q times the averaged output, with the half moved onto q (exact).
    const __m128 u = _mm_sub_ps(_mm_mul_ps(x, _mm_load_ps(inputGain)),
                                _mm_mul_ps(_mm_mul_ps(_mm_load_ps(halfQ), t.sum), _mm_load_ps(a)));
    const __m128 S = saturate(u);
    t.y1 = _mm_add_ps(t.y1, _mm_mul_ps(vg, _mm_sub_ps(S, t.sat1)));
    t.sat1 = saturate(t.y1);
    t.y2 = _mm_add_ps(t.y2, _mm_mul_ps(vg, _mm_sub_ps(t.sat1, t.sat2)));
    t.sat2 = saturate(t.y2);
    t.y3 = _mm_add_ps(t.y3, _mm_mul_ps(vg, _mm_sub_ps(t.sat2, t.sat3)));
    t.sat3 = saturate(t.y3);
    t.y4 = _mm_add_ps(t.y4, _mm_mul_ps(vg, _mm_sub_ps(t.sat3, t.sat4)));
    t.sat4 = saturate(t.y4);
    t.sum = _mm_add_ps(t.y4, t.lastY4);
    t.lastY4 = t.y4;

    const __m128 two = _mm_set1_ps(2.0f);
    _mm_store_ps(s.filterLp24Out, t.y4);
    _mm_store_ps(s.filterLp12Out, t.y2);
    if (highAndBand)
    {
        _mm_store_ps(s.filterHp12Out, _mm_add_ps(_mm_sub_ps(S, _mm_mul_ps(two, t.sat1)), t.sat2));
        _mm_store_ps(s.filterBp12Out,
                     _mm_add_ps(_mm_sub_ps(_mm_mul_ps(two, t.sat2), _mm_mul_ps(_mm_set1_ps(4.0f), t.sat3)),
                                _mm_mul_ps(two, t.sat4)));
    }
}
