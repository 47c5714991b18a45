#pragma once

#include <cmath>
#include <cstdint>

// The phase, in [-1, 1), of an effect's LFO that started at 0 at the song's
// start and has gone up by `increment` every sample since, wrapping at 1.
inline float songPhase (float increment, int64_t songSample)
{
    const double halfTurns = 0.5 * (double) increment * (double) songSample;
    const auto phase = (float) (2.0 * (halfTurns - std::floor (halfTurns + 0.5)));
    return phase < 1.0f ? phase : -1.0f;
}
