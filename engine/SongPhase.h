#pragma once

#include <cmath>
#include <cstdint>

// How far into its cycle, in [0, 1), a modulator stands at songSample when it
// started at 0 at the song's start and has turned by turnsPerSample every
// sample since: the one place an LFO's phase at a song position comes from.
inline double songTurn (double turnsPerSample, int64_t songSample)
{
    const double turns = turnsPerSample * (double) songSample;
    return turns - std::floor (turns);
}

// The phase, in [-1, 1), of an effect's LFO that started at 0 at the song's
// start and has gone up by `increment` every sample since, wrapping at 1.
inline float songPhase (float increment, int64_t songSample)
{
    const double turn = songTurn (0.5 * (double) increment, songSample);
    const auto phase = (float) (2.0 * (turn < 0.5 ? turn : turn - 1.0));
    return phase < 1.0f ? phase : -1.0f;
}
