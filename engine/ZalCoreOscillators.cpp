// The oversampled half of each host sample: note clock, four oscillators
// with sync, pulse, noise and external input, two ladder filters with their
// connection, the decimator, and filter 3's all-pass chain.
#include "engine/ZalCore.h"

#include <cmath>

namespace
{
constexpr int tableLength = 8192;
constexpr int tableMask = tableLength - 1;

float clampUnit(float x) { return x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f; }
float clampSigned(float x) { return x > -1.0f ? (x < 1.0f ? x : 1.0f) : -1.0f; }
// Not-a-number ends at the lower limit, so an index is always valid.
float clampPitch(float x) { return x > 0.0f ? (x < 172.0f ? x : 172.0f) : 0.0f; }
// x - floor(x) without a library call; phases stay far inside int range.
float frac(float x)
{
    if (!(x > -1.0e9f && x < 1.0e9f))
        return 0.0f;
    int whole = static_cast<int>(x);
    if (static_cast<float>(whole) > x)
        --whole;
    const float f = x - static_cast<float>(whole);
    return f < 1.0f ? f : 0.0f;
}

float readTable(const float* table, float p, int32_t& index, float& fraction)
{
    // p is in [0, 1], so truncation is the floor.
    const float position = static_cast<float>(tableLength) * p;
    const int whole = static_cast<int>(position);
    const int j = whole & tableMask;
    const float u = position - static_cast<float>(whole);
    index = j;
    fraction = u;
    return table[j] + (table[(j + 1) & tableMask] - table[j]) * u;
}

float readTable(const float* table, float p)
{
    int32_t j;
    float u;
    return readTable(table, p, j, u);
}

float saturate(float v)
{
    const float w = clampSigned(v);
    return w - w * w * w * 0.25f;
}

// Adds one step to a phase and wraps with floor, so increments of one or
// more (high pitches without oversampling) still leave 0 <= phase < 1.
void advancePhase(float& phase, float increment, int32_t& wrapped, float& wrapTime)
{
    phase += increment;
    if (phase >= 1.0f)
    {
        phase -= std::floor(phase);
        wrapped = -1;
    }
    else
    {
        wrapped = 0;
    }
    wrapTime = increment > 0.0f ? phase / increment : 0.0f;
}
}

void ZalCore::runOscillatorsAndFilters(const WaveTableRow* waves, float inputLeft, float inputRight)
{
    DspState& s = *dspState;
    const float* noteIncrement = tables[noteIncrementTable];
    const float* fine = tables[fineTuneTable];
    const float perStep = 1.0f / static_cast<float>(oversampling);

    // Note clock and oscillator pitches, once per host sample.
    s.noteClockPitch = clampPitch(s.pitch);
    s.noteClockPitchInt = static_cast<int32_t>(s.noteClockPitch);
    s.noteClockIncrement = noteIncrement[s.noteClockPitchInt]
                           * fine[static_cast<int>(128.0f * (s.noteClockPitch - static_cast<float>(s.noteClockPitchInt))) & 127]
                           * perStep;
    const float* sawSlot[4];
    const float* waveSlot[4];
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
    }

    // Filter control, once per host sample.
    const float* T = tables[filterTTable];
    const float* G = tables[filterGTable];
    const float* A = tables[filterATable];
    float g[2], a[2], q[2], inGain[2], outGain[2];
    for (int f = 0; f < 2; ++f)
    {
        const float c = clampPitch(24.0f + s.filterCutoffSmoothed[f] + s.filterTypeA[f]
                                   + s.breath * *s.filterBreathSubModSource[f] * s.filterBreathSmoothed[f]
                                   + 1.25f * s.filterKeyTrackSmoothed[f] * (s.pitch - 60.0f) + s.modFilterFrequency[f]);
        const int i = static_cast<int>(c);
        const float phi = c - static_cast<float>(i);
        const float t = T[i] + (T[i + 1] - T[i]) * phi;
        g[f] = G[i] + (G[i + 1] - G[i]) * phi;
        a[f] = A[i] + (A[i + 1] - A[i]) * phi;
        const float rho = clampUnit(s.filterResonanceSmoothed[f] + s.modFilterResonance[f]);
        const float r = rho * rho;
        const float feedback = r * *s.filterTypeGainSource[f];
        q[f] = feedback > 0.0f ? (feedback < s.filterTypeB[f] ? feedback : s.filterTypeB[f]) : 0.0f;
        if (s.filterTypeFlag[f] != 0)
        {
            inGain[f] = 2.0f - (1.0f - r) * (1.0f - r);
            outGain[f] = 1.0f + 1.1f * r + s.filterTypeC[f] * r * t;
        }
        else
        {
            inGain[f] = outGain[f] = 1.0f;
        }
    }

    for (int step = 0; step < oversampling; ++step)
    {
        // Oscillators.
        float path1 = 0.0f, path2 = 0.0f;
        for (int o = 0; o < 4; ++o)
        {
            const float p1 = frac(s.oscPhase[o] + s.modFm[o]);
            const float w = std::max(0.0f, s.oscPwmWidth[o] + s.modPwmPhase[o] + s.modMasterPwmWidth);
            const float p2 = frac(p1 + (w < 1.0f ? w : 0.0f));
            const float saw = readTable(sawSlot[o], p1, s.oscReadIndex[o], s.oscReadFraction[o]);
            const float pulse = saw - readTable(sawSlot[o], p2);
            const float wave = readTable(waveSlot[o], p1) * s.oscWaveGain[o] + inputLeft * s.oscExtLeftGain[o]
                               + inputRight * s.oscExtRightGain[o];
            s.oscSawOut[o] = saw;
            s.oscPwmOut[o] = pulse;
            s.oscTriOut[o] = wave;

            s.noiseStateA[o] ^= s.noiseStateB[o];
            s.noiseStateB[o] += s.noiseStateA[o];
            const float raw = static_cast<float>(static_cast<int32_t>(s.noiseStateB[o])) * (0.95f / 2147483648.0f);
            const float lofi = clampUnit(s.noiseLoFi[o] + (o == 3 ? s.modOsc4PwmPhase : 0.0f));
            s.noiseHoldCounter[o] += 1.0f / (1.0f + 39.0f * lofi);
            if (s.noiseHoldCounter[o] >= 1.0f)
            {
                s.noiseHeld[o] = raw;
                s.noiseHoldCounter[o] -= 1.0f;
            }
            s.noiseOut[o] = s.noiseHeld[o];

            const float out = saw * clampUnit(s.oscSawLevel[o] + s.modSawLevel[o])
                              + wave * clampUnit(s.oscTriLevel[o] + s.modTriLevel[o])
                              + pulse * clampUnit(s.oscPwmLevel[o] + s.modPwmLevel[o])
                              + s.noiseOut[o] * clampUnit(s.noiseLevel[o] + (o == 3 ? s.modNoiseLevel : 0.0f));
            s.oscOut[o] = out;
            path1 += 0.25f * out * s.oscOutput1[o];
            path2 += 0.25f * out * s.oscOutput2[o];
        }
        s.oscPath1[step] = path1;
        s.oscPath2[step] = path2;

        advancePhase(s.noteClockPhase, s.noteClockIncrement, s.noteClockWrapped, s.noteClockWrapTime);
        for (int o = 0; o < 4; ++o)
            advancePhase(s.oscPhase[o], s.oscIncrement[o], s.oscWrapped[o], s.oscWrapTime[o]);
        // Hard sync, upwards, so a synced oscillator can itself be a master.
        for (int o = 0; o < 4; ++o)
        {
            if (s.oscSync[o] != 0.0f && *static_cast<const int32_t*>(s.oscSyncMaster[5][o]) != 0)
            {
                const float wrapTime = *static_cast<const float*>(s.oscSyncMaster[2][o]);
                s.oscPhase[o] = frac(wrapTime * s.oscIncrement[o]);
                s.oscWrapped[o] = -1;
                s.oscWrapTime[o] = wrapTime;
            }
        }

        // Ladder filters, two lanes.
        const float input[2] = { s.oscPath1[step], s.filterConnectionSourceA[step] };
        for (int f = 0; f < 2; ++f)
        {
            const float u = input[f] * inGain[f] - q[f] * s.filterFeedback[f] * a[f];
            const float S = saturate(u);
            float* y = &s.filterY[0][0];
            float* sat = &s.filterSat[0][0];
            // filterY[stage][lane], filterSat[stage][lane]
            float previous = S;
            for (int stage = 0; stage < 4; ++stage)
            {
                y[stage * 4 + f] += g[f] * (previous - sat[stage * 4 + f]);
                sat[stage * 4 + f] = saturate(y[stage * 4 + f]);
                previous = sat[stage * 4 + f];
            }
            const float y4 = s.filterY[3][f];
            s.filterFeedback[f] = 0.5f * (y4 + s.filterLastY4[f]);
            s.filterLastY4[f] = y4;
            s.filterLp24Out[f] = y4;
            s.filterLp12Out[f] = s.filterY[1][f];
            s.filterHp12Out[f] = S - 2.0f * s.filterSat[0][f] + s.filterSat[1][f];
            s.filterBp12Out[f] = 2.0f * s.filterSat[1][f] - 4.0f * s.filterSat[2][f] + 2.0f * s.filterSat[3][f];
        }

        float** route = s.filterRoute;
        route[2][step] = outGain[0] * *s.filterOutputTap[0];
        route[3][step] = outGain[1] * *s.filterOutputTap[1];
        route[4][step] = route[3][step] * s.filterConnectionGain2 + route[0][step] * s.filterConnectionGain1;
        route[5][step] = s.filterConnectionSourceB[step];
        route[0][step] = route[2][step];
        route[1][step] = s.oscPath2[step];

        // Decimation low-pass on paths A and B.
        const float x[2] = { route[4][step], route[5][step] };
        for (int lane = 0; lane < 2; ++lane)
        {
            const float out = s.decimatorA0[lane] * x[lane] + s.decimatorA1[lane] * s.decimatorX1[lane]
                              + s.decimatorA2[lane] * s.decimatorX2[lane] - s.decimatorB1[lane] * s.decimatorY1[lane]
                              - s.decimatorB2[lane] * s.decimatorY2[lane];
            s.decimatorX2[lane] = s.decimatorX1[lane];
            s.decimatorX1[lane] = x[lane];
            s.decimatorY2[lane] = s.decimatorY1[lane];
            s.decimatorY1[lane] = out;
        }
    }
    s.decimatedA = s.decimatorY1[0];
    s.decimatedB = s.decimatorY1[1];

    // Filter 3: all-pass chain with feedback and a dry/wet mix on path A.
    const float x = s.decimatedA;
    int stages = s.filter3Stages;
    stages = stages < 2 ? 2 : (stages > 24 ? 24 : stages);
    const float tap = s.filter3State[stages];
    const float m = clampSigned(s.filter3MixSmoothed + s.modFilter3Mix);
    const float wet = clampSigned((1.0f - std::fabs(m)) * x + m * tap);
    s.ampInput[0] = x + s.filter3EnabledSmoothed * (wet - x);
    const float f = clampUnit(s.filter3FrequencySmoothed + s.modFilter3Frequency);
    const float c = 1.0f - f * f * f * f;
    const float e = clampSigned(s.filter3ResonanceSmoothed + s.modFilter3Resonance);
    float oldPrevious = s.filter3State[0];
    s.filter3State[0] = x + e * tap;
    for (int k = 1; k <= 24; ++k)
    {
        const float oldCurrent = s.filter3State[k];
        s.filter3State[k] = oldPrevious - c * s.filter3State[k - 1] + c * oldCurrent;
        oldPrevious = oldCurrent;
    }
    s.ampInput[1] = s.decimatedB;
}
