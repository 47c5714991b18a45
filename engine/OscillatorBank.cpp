#include "engine/OscillatorBank.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace
{
using namespace oscillator_bank_detail;

// The five output fields a modulation source may read, one after the other.
static_assert(offsetof(DspState, oscTriOut) == offsetof(DspState, oscSawOut) + 16
              && offsetof(DspState, oscPwmOut) == offsetof(DspState, oscSawOut) + 32
              && offsetof(DspState, noiseOut) == offsetof(DspState, oscSawOut) + 48
              && offsetof(DspState, oscOut) == offsetof(DspState, oscSawOut) + 64);

// Distance in floats between two addresses that need not share an object.
std::ptrdiff_t offsetInFloats(const float* p, const float* base)
{
    return static_cast<std::ptrdiff_t>(reinterpret_cast<std::uintptr_t>(p) - reinterpret_cast<std::uintptr_t>(base))
           / static_cast<std::ptrdiff_t>(sizeof(float));
}

float clampUnit(float x) { return x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f; }
// Not-a-number ends at the lower limit, so an index is always valid.
float clampPitch(float x) { return x > 0.0f ? (x < 172.0f ? x : 172.0f) : 0.0f; }

float readScalar(const float* table, float p)
{
    const float position = static_cast<float>(tableLength) * p;
    const int whole = static_cast<int>(position);
    const int j = whole & tableMask;
    const float u = position - static_cast<float>(whole);
    return table[j] + (table[(j + 1) & tableMask] - table[j]) * u;
}

}

void OscillatorBank::refreshReadOutputs(DspState& s)
{
    const float* first = s.oscSawOut;
    unsigned lanes = 0;
    for (int k = 0; k < 8; ++k)
    {
        const std::ptrdiff_t d1 = offsetInFloats(s.modSource1[k], first), d2 = offsetInFloats(s.modSource2[k], first);
        if (d1 >= 0 && d1 < 20)
            lanes |= 1u << (d1 & 3);
        if (d2 >= 0 && d2 < 20)
            lanes |= 1u << (d2 & 3);
    }
    readBySource = lanes;
    for (int o = 0; o < 4; ++o)
        if ((lanes >> o) & ~complete & 1u)
            computeLane(s, o);
    complete |= lanes;
}

void OscillatorBank::computeLane(DspState& s, int o) const
{
    if (sawSlot[o] == nullptr)
        return; // no step has run yet: the outputs are still their reset values
    const float saw = readScalar(sawSlot[o], lastP1[o]);
    const float pulse = saw - readScalar(sawSlot[o], lastP2[o]);
    const float wave = readScalar(waveSlot[o], lastP1[o]) * waveGain[o] + extLeft[o] + extRight[o];
    s.oscSawOut[o] = saw;
    s.oscPwmOut[o] = pulse;
    s.oscTriOut[o] = wave;
    s.oscOut[o] = saw * sawLevel[o] + wave * waveLevel[o] + pulse * pulseLevel[o] + s.noiseOut[o] * noiseLevel[o];
}

void OscillatorBank::setUp(DspState& s, const WaveTableRow* waves, const float* noteIncrement, const float* fine,
                           int oversampling, float inputLeft, float inputRight)
{
    const float perStep = 1.0f / static_cast<float>(oversampling);
    s.noteClockPitch = clampPitch(s.pitch);
    s.noteClockPitchInt = static_cast<int32_t>(s.noteClockPitch);
    s.noteClockIncrement = noteIncrement[s.noteClockPitchInt]
                           * fine[static_cast<int>(128.0f * (s.noteClockPitch - static_cast<float>(s.noteClockPitchInt))) & 127]
                           * perStep;

    readSaw = readPulse = readWave = readBySource;
    anySync = false;
    for (int o = 0; o < 4; ++o)
    {
        const float p = clampPitch(s.pitch + s.oscSemi[o] + s.oscTune[o] + s.modMasterPitch + s.modPitch[o]);
        s.oscPitch[o] = p;
        s.oscPitchInt[o] = static_cast<int32_t>(p);
        s.oscPitchFrac[o] = p - static_cast<float>(s.oscPitchInt[o]);
        s.oscIncrement[o] = noteIncrement[s.oscPitchInt[o]] * fine[static_cast<int>(128.0f * s.oscPitchFrac[o]) & 127] * perStep;
        int family = s.oscWaveTable[o];
        family = family < 0 ? 0 : (family > 59 ? 59 : family);
        sawSlot[o] = waves[0][s.oscPitchInt[o]];
        waveSlot[o] = waves[family][s.oscPitchInt[o]];

        const float w = std::max(0.0f, s.oscPwmWidth[o] + s.modPwmPhase[o] + s.modMasterPwmWidth);
        width[o] = w < 1.0f ? w : 0.0f;
        sawLevel[o] = clampUnit(s.oscSawLevel[o] + s.modSawLevel[o]);
        waveLevel[o] = clampUnit(s.oscTriLevel[o] + s.modTriLevel[o]);
        pulseLevel[o] = clampUnit(s.oscPwmLevel[o] + s.modPwmLevel[o]);
        noiseLevel[o] = clampUnit(s.noiseLevel[o] + (o == 3 ? s.modNoiseLevel : 0.0f));
        const float lofi = clampUnit(s.noiseLoFi[o] + (o == 3 ? s.modOsc4PwmPhase : 0.0f));
        holdStep[o] = 1.0f / (1.0f + 39.0f * lofi);
        waveGain[o] = s.oscWaveGain[o];
        extLeft[o] = inputLeft * s.oscExtLeftGain[o];
        extRight[o] = inputRight * s.oscExtRightGain[o];
        output1[o] = s.oscOutput1[o];
        output2[o] = s.oscOutput2[o];

        // A read whose level is zero, or whose oscillator feeds neither path,
        // cannot reach the output.
        if (output1[o] != 0.0f || output2[o] != 0.0f)
        {
            const unsigned bit = 1u << o;
            if (sawLevel[o] != 0.0f || pulseLevel[o] != 0.0f)
                readSaw |= bit;
            if (pulseLevel[o] != 0.0f)
                readPulse |= bit;
            if (waveLevel[o] != 0.0f)
                readWave |= bit;
        }
        if (s.oscSync[o] != 0.0f)
            anySync = true;
    }
}

