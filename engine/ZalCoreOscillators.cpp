// The oversampled half of each host sample: the oscillator bank, the two
// ladder filters with their connection, the decimator, and filter 3's
// all-pass chain.
#include "engine/ZalCore.h"

#include <cmath>

namespace
{
float clampUnit(float x) { return x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f; }
float clampSigned(float x) { return x > -1.0f ? (x < 1.0f ? x : 1.0f) : -1.0f; }
// Not-a-number ends at the lower limit, so an index is always valid.
float clampPitch(float x) { return x > 0.0f ? (x < 172.0f ? x : 172.0f) : 0.0f; }
}

void ZalCore::runOscillatorsAndFilters(const WaveTableRow* waves, float inputLeft, float inputRight)
{
    DspState& s = *dspState;
    const int steps = oversampling;

    oscillatorBank.setUp(s, waves, tables[noteIncrementTable], tables[fineTuneTable], steps, inputLeft, inputRight);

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
    const auto readsHighOrBand = [&s](const float* tap) {
        return (tap >= s.filterHp12Out && tap < s.filterHp12Out + 4) || (tap >= s.filterBp12Out && tap < s.filterBp12Out + 4);
    };
    ladders.setUp(g, a, q, inGain, readsHighOrBand(s.filterOutputTap[0]) || readsHighOrBand(s.filterOutputTap[1]));

    // One loop for oscillators and filters, so the processor overlaps the
    // next step's oscillators with the filters' chain of dependent steps.
    // Filter 2 reads this sample's entries of the routing buffers before the
    // routing below replaces them.
    float tapped1[4], tapped2[4];
    LadderPair::State filters = ladders.load(s);
    // Filter 3's chain update for the previous sample (all 24 stages run
    // whatever the tap) is spread over the steps: it depends on neither the
    // oscillators nor the filters and fills the time they wait on each other.
    const bool chainPending = s.filter3UpdatePending != 0;
    const float chainC = s.filter3PendingCoefficient;
    float chainOldPrevious = s.filter3State[0];
    if (chainPending)
        s.filter3State[0] = s.filter3PendingInput;
    s.filter3UpdatePending = 0;
    const int stagesPerStep = steps == 4 ? 6 : (steps == 2 ? 12 : 24 / steps);
    for (int step = 0; step < steps; ++step)
    {
        if (chainPending)
        {
            const int last = (step + 1) * stagesPerStep;
            for (int k = step * stagesPerStep + 1; k <= last; ++k)
            {
                const float oldCurrent = s.filter3State[k];
                s.filter3State[k] = chainOldPrevious - chainC * s.filter3State[k - 1] + chainC * oldCurrent;
                chainOldPrevious = oldCurrent;
            }
        }
        oscillatorBank.step(s, s.oscPath1[step], s.oscPath2[step]);
        ladders.step(filters, s, s.oscPath1[step], s.filterConnectionSourceA[step]);
        tapped1[step] = *s.filterOutputTap[0];
        tapped2[step] = *s.filterOutputTap[1];
    }
    ladders.store(filters, s);

    float** route = s.filterRoute;
    for (int step = 0; step < steps; ++step)
    {
        route[2][step] = outGain[0] * tapped1[step];
        route[3][step] = outGain[1] * tapped2[step];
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
    // At mix 0 and resonance 0 (as in the default program) the chain's tap
    // reaches neither the output nor the chain's input: leaving it unread
    // then spares the next sample's wait for the whole chain. Zero times the
    // tap would change no bit but the sign of a zero.
    const float m = clampSigned(s.filter3MixSmoothed + s.modFilter3Mix);
    const float e = clampSigned(s.filter3ResonanceSmoothed + s.modFilter3Resonance);
    float wet, chainInput;
    if (m == 0.0f && e == 0.0f)
    {
        wet = clampSigned(x);
        chainInput = x;
    }
    else
    {
        const float tap = s.filter3State[stages];
        wet = clampSigned((1.0f - std::fabs(m)) * x + m * tap);
        chainInput = x + e * tap;
    }
    s.ampInput[0] = x + s.filter3EnabledSmoothed * (wet - x);
    const float f = clampUnit(s.filter3FrequencySmoothed + s.modFilter3Frequency);
    const float c = 1.0f - f * f * f * f;
    // The chain's update waits for the next sample's steps, where it
    // overlaps that sample's oscillators and filters instead of delaying them.
    s.filter3PendingInput = chainInput;
    s.filter3PendingCoefficient = c;
    s.filter3UpdatePending = 1;
    s.ampInput[1] = s.decimatedB;
}
