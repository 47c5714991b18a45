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
    // The same from lanes 0 and 1 of vectors (lanes 2 and 3 are ignored),
    // stored whole so that the steps' loads need not wait for lane stores.
    inline void setUp(__m128 g, __m128 a, __m128 q, __m128 inputGain, bool highAndBandPass);

    inline State load(const DspState& s) const;
    inline void store(const State& state, DspState& s) const;
    // Filter 1 hears input1, filter 2 input2.
    inline void step(State& state, DspState& s, float input1, float input2) const;
    // The same step in two halves, for callers that put other work between
    // them: stages 1 and 2, then stages 3 and 4 and the responses.
    struct Half
    {
        __m128 w0, q0, w1, q1;
    };
    inline Half stepFirstHalf(State& state, float input1, float input2) const;
    inline void stepSecondHalf(State& state, const Half& half, DspState& s) const;

private:
    alignas(16) float g[4] {}, quarterG[4] {}, feedbackGain[4] {}, inputGain[4] {};
    bool highAndBand = true;
};

namespace ladder_pair_detail
{
// v clamped to -1..1; not-a-number counts as -1 (maxps gives its second
// operand when the first is not a number).
inline __m128 clamp(__m128 v) { return _mm_min_ps(_mm_max_ps(v, _mm_set1_ps(-1.0f)), _mm_set1_ps(1.0f)); }

// The saturation of a clamped value: w - w^3 / 4, the cube's quarter taken
// of w (a power-of-two scale is exact).
inline __m128 cubic(__m128 w, __m128 square) { return _mm_sub_ps(w, _mm_mul_ps(square, _mm_mul_ps(w, _mm_set1_ps(0.25f)))); }

inline __m128 saturate(__m128 v)
{
    const __m128 w = clamp(v);
    return cubic(w, _mm_mul_ps(w, w));
}

// A stage fed the clamped value w moves by g (w - w^3 / 4) - g (its
// previous saturated value), with gs = g times that value ready early. The
// move is worked out small first and added to the stage once, so the large
// state is rounded once per step (as when the saturation comes first), and
// the products of w start at once instead of after the saturation.
inline __m128 stage(__m128 w, __m128 square, __m128 y, __m128 gs, __m128 g, __m128 quarterG)
{
    return _mm_add_ps(y, _mm_sub_ps(_mm_sub_ps(_mm_mul_ps(g, w), gs), _mm_mul_ps(_mm_mul_ps(quarterG, w), square)));
}
}

inline LadderPair::Half LadderPair::stepFirstHalf(State& t, float input1, float input2) const
{
    using namespace ladder_pair_detail;
    const __m128 vg = _mm_load_ps(g);
    const __m128 vq = _mm_load_ps(quarterG);
    const __m128 x = _mm_setr_ps(input1, input2, 0.0f, 0.0f);
    const __m128 gs1 = _mm_mul_ps(vg, t.sat1), gs2 = _mm_mul_ps(vg, t.sat2);

    Half h;
    h.w0 = clamp(_mm_sub_ps(_mm_mul_ps(x, _mm_load_ps(inputGain)), _mm_mul_ps(_mm_load_ps(feedbackGain), t.sum)));
    h.q0 = _mm_mul_ps(h.w0, h.w0);
    t.y1 = stage(h.w0, h.q0, t.y1, gs1, vg, vq);
    h.w1 = clamp(t.y1);
    h.q1 = _mm_mul_ps(h.w1, h.w1);
    t.y2 = stage(h.w1, h.q1, t.y2, gs2, vg, vq);
    return h;
}

inline void LadderPair::stepSecondHalf(State& t, const Half& h, DspState& s) const
{
    using namespace ladder_pair_detail;
    const __m128 vg = _mm_load_ps(g);
    const __m128 vq = _mm_load_ps(quarterG);
    const __m128 gs3 = _mm_mul_ps(vg, t.sat3), gs4 = _mm_mul_ps(vg, t.sat4);
    const __m128 w2 = clamp(t.y2), q2 = _mm_mul_ps(w2, w2);
    t.y3 = stage(w2, q2, t.y3, gs3, vg, vq);
    const __m128 w3 = clamp(t.y3), q3 = _mm_mul_ps(w3, w3);
    t.y4 = stage(w3, q3, t.y4, gs4, vg, vq);
    t.sat1 = cubic(h.w1, h.q1);
    t.sat2 = cubic(w2, q2);
    t.sat3 = cubic(w3, q3);
    t.sat4 = saturate(t.y4);
    t.sum = _mm_add_ps(t.y4, t.lastY4);
    t.lastY4 = t.y4;

    _mm_store_ps(s.filterLp24Out, t.y4);
    _mm_store_ps(s.filterLp12Out, t.y2);
    if (highAndBand)
    {
        const __m128 two = _mm_set1_ps(2.0f);
        _mm_store_ps(s.filterHp12Out, _mm_add_ps(_mm_sub_ps(cubic(h.w0, h.q0), _mm_mul_ps(two, t.sat1)), t.sat2));
        _mm_store_ps(s.filterBp12Out,
                     _mm_add_ps(_mm_sub_ps(_mm_mul_ps(two, t.sat2), _mm_mul_ps(_mm_set1_ps(4.0f), t.sat3)),
                                _mm_mul_ps(two, t.sat4)));
    }
}

// Each step is a chain through the stages, every stage waiting for the one
// before and the first for the last stage of the step before: that chain,
// as much as the number of operations, sets the ladders' speed. So each
// stage works from its clamped input directly (see stage()), what does not
// wait for it is done first, the saturated values the state keeps are
// worked out beside the chain, and the feedback's half and shaping are one
// gain set per host sample.
inline void LadderPair::step(State& t, DspState& s, float input1, float input2) const
{
    const Half h = stepFirstHalf(t, input1, input2);
    stepSecondHalf(t, h, s);
}

inline void LadderPair::setUp(__m128 gain, __m128 shape, __m128 amount, __m128 input, bool highAndBandPass)
{
    const __m128 lanes01 = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, 0, 0));
    gain = _mm_and_ps(gain, lanes01);
    highAndBand = highAndBandPass;
    _mm_store_ps(g, gain);
    _mm_store_ps(quarterG, _mm_mul_ps(_mm_set1_ps(0.25f), gain));
    // Applied to the sum of the two latest last-stage values.
    _mm_store_ps(feedbackGain, _mm_and_ps(_mm_mul_ps(_mm_mul_ps(_mm_set1_ps(0.5f), amount), shape), lanes01));
    _mm_store_ps(inputGain, _mm_and_ps(input, lanes01));
}

inline LadderPair::State LadderPair::load(const DspState& s) const
{
    State t;
    t.y1 = _mm_load_ps(s.filterY[0]);
    t.y2 = _mm_load_ps(s.filterY[1]);
    t.y3 = _mm_load_ps(s.filterY[2]);
    t.y4 = _mm_load_ps(s.filterY[3]);
    t.sat1 = _mm_load_ps(s.filterSat[0]);
    t.sat2 = _mm_load_ps(s.filterSat[1]);
    t.sat3 = _mm_load_ps(s.filterSat[2]);
    t.sat4 = _mm_load_ps(s.filterSat[3]);
    const __m128 feedback = _mm_load_ps(s.filterFeedback);
    t.sum = _mm_add_ps(feedback, feedback);
    t.lastY4 = _mm_load_ps(s.filterLastY4);
    return t;
}

inline void LadderPair::store(const State& t, DspState& s) const
{
    _mm_store_ps(s.filterY[0], t.y1);
    _mm_store_ps(s.filterY[1], t.y2);
    _mm_store_ps(s.filterY[2], t.y3);
    _mm_store_ps(s.filterY[3], t.y4);
    _mm_store_ps(s.filterSat[0], t.sat1);
    _mm_store_ps(s.filterSat[1], t.sat2);
    _mm_store_ps(s.filterSat[2], t.sat3);
    _mm_store_ps(s.filterSat[3], t.sat4);
    _mm_store_ps(s.filterFeedback, _mm_mul_ps(_mm_set1_ps(0.5f), t.sum));
    _mm_store_ps(s.filterLastY4, t.lastY4);
}
