/*
 * Widens two-lane coefficient arrays to vectors, reading just two floats from each, and forwards
 * to the vector setUp().
 */
#include "engine/LadderPair.h"

void LadderPair::setUp(const float gain[2], const float shape[2], const float amount[2], const float input[2],
                       bool highAndBandPass)
{
    const auto pair = [](const float* lanes) { return _mm_setr_ps(lanes[0], lanes[1], 0.0f, 0.0f); };
    setUp(pair(gain), pair(shape), pair(amount), pair(input), highAndBandPass);
}
