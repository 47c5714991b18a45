#pragma once

#include <cmath>
#include <cstdint>

// Output below this level (-100 dBFS) is inaudible: where the output stays
// below it, modulation may take up the song position unheard.
constexpr float inaudibleLevel = 1.0e-5f;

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

// The same on the song's grid of `Cell` samples, as an effect that places its
// LFO by songPhase at each grid point and steps it sample by sample between
// them has it at songSample: a start anywhere in a cell then gives the bits
// a start at the cell's beginning gives there.
template <int Cell = 64>
float songPhaseOnGrid (float increment, int64_t songSample)
{
    const int64_t into = songSample & (Cell - 1);
    float phase = songPhase (increment, songSample - into);
    for (int64_t n = 0; n < into; ++n)
    {
        phase += increment;
        if (phase >= 1.0f)
            phase -= 2.0f;
    }
    return phase;
}
