#include "engine/LadderPair.h"

void LadderPair::setUp(const float gain[2], const float shape[2], const float amount[2], const float input[2],
                       bool highAndBandPass)
{
    const auto pair = [](const float* lanes) { return _mm_setr_ps(lanes[0], lanes[1], 0.0f, 0.0f); };
    setUp(pair(gain), pair(shape), pair(amount), pair(input), highAndBandPass);
}

LadderPair::State LadderPair::load(const DspState& s) const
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

void LadderPair::store(const State& t, DspState& s) const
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
