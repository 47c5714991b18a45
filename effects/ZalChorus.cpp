#include "effects/ZalChorus.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

namespace
{
    constexpr ParameterInfo chorusParameters[ZalChorus::numParameters] = {
        { "Bypass", "Bypass", "",   1, 0.0f,  1.0f,  0.0f,  1.0f },
        { "Rate",   "Rate",   "Hz", 0, 0.02f, 10.0f, 1.0f,  0.02f },
        { "Depth",  "Depth",  "",   0, 0.0f,  10.0f, 7.0f,  0.1f },
        { "Mix",    "Mix",    "",   0, 0.0f,  10.0f, 10.0f, 0.1f },
    };
}

ZalChorus::ZalChorus() : KdfxEffect (chorusParameters)
{
    name = "ZAL Chorus";

    applyDefaults();
}

ZalChorus::~ZalChorus() = default;

void ZalChorus::setParameter (int index, float value, int sampleOffset)
{
    if (! storeValue (index, value))
        return;

    switch (index)
    {
        case 0: queueChange (&bypassTarget, value >= 0.5f ? 1.0f : 0.0f, sampleOffset); break;
        case 1: pushRate (value, sampleOffset); break;
        case 2: queueChange (&depthTarget, value * 0.1f * maximumDepth, sampleOffset); break;
        case 3: queueChange (&mixTarget, value * 0.05f, sampleOffset); break;
        default: break;
    }
}

void ZalChorus::pushRate (float rate, int sampleOffset)
{
    queueChange (&lfoIncrement, (float) (2.0 * (double) rate / sampleRate), sampleOffset);
}

void ZalChorus::prepare (double newSampleRate)
{
    sampleRate = zal::usableSampleRate (newSampleRate);
    baseDelay = (float) (0.0016 * sampleRate);
    maximumDepth = (float) (0.0084 * sampleRate);

    // Squaring from 2 gives 256 up to 25.4 kHz and 65536 beyond: always longer
    // than the deepest sweep of 10 ms.
    const auto needed = 2 + (long long) (0.01 * sampleRate);
    long long newLength = 2;
    while (newLength <= needed)
        newLength *= newLength;

    length = (int) newLength;
    line = std::make_unique<float[]> ((size_t) (2 * length));
    writePosition = 0;

    pushRate (getParameter (1), 0);

    const float coefficient = smoothingCoefficient (0.01f);
    bypassCoefficient = coefficient;
    depthCoefficient = coefficient;
    mixCoefficient = coefficient;

    reset();
}

void ZalChorus::reset()
{
    bypassSmoothed = 1.0f;
    mixSmoothed = 0.0f;
    depthSmoothed = 1.0f;
    lfoPhase = 0.0f;

    if (line != nullptr)
        std::fill (line.get(), line.get() + 2 * length, 0.0f);

    reapplyStoredValues();

    applyChangesAtBlockEnd();
}

void ZalChorus::process (const float* const* inputs, float* const* outputs, int numSamples)
{
    if (line == nullptr)
    {
        writeSilence (outputs, numSamples);
        return;
    }

    juce::ScopedNoDenormals noDenormals;

    const int mask = length - 1;
    float* const halves[2] = { line.get(), line.get() + length };

    // The running state is copied into locals for each segment: the output
    // stores could otherwise alias it and force every value through memory.
    forEachSegment (numSamples, [&] (int start, int end)
    {
        const float bypassGoal = bypassTargetFor (bypassTarget);
        const float depthGoal = depthTarget, mixGoal = mixTarget;
        const float bypassRate = bypassCoefficient, depthRate = depthCoefficient, mixRate = mixCoefficient;
        const float increment = lfoIncrement, base = baseDelay;

        float bypass = bypassSmoothed, depth = depthSmoothed, mix = mixSmoothed, phase = lfoPhase;
        int write = writePosition;

        for (int i = start; i < end; ++i)
        {
            phase += increment;
            if (phase >= 1.0f)
                phase -= 2.0f;
            const float sweep = std::abs (phase);

            const float in[2] = { inputs[0][i], inputs[1][i] };
            halves[0][write] = in[0];
            halves[1][write] = in[1];

            const float delays[2] = { sweep * depth + base, (1.0f - sweep) * depth + base };

            for (int c = 0; c < 2; ++c)
            {
                const int whole = (int) delays[c];
                const float fraction = delays[c] - (float) whole;
                const int r = (write - whole) & mask;
                const int rBefore = (r - 1) & mask;
                const float delayed = (1.0f - fraction) * halves[c][r] + fraction * halves[c][rBefore];

                const float mixed = delayed * mix + in[c] * (1.0f - mix);
                outputs[c][i] = (1.0f - bypass) * mixed + bypass * in[c];
            }

            write = (write + 1) & mask;

            smooth (bypass, bypassGoal, bypassRate);
            smooth (depth, depthGoal, depthRate);
            smooth (mix, mixGoal, mixRate);
        }

        bypassSmoothed = bypass;
        depthSmoothed = depth;
        mixSmoothed = mix;
        lfoPhase = phase;
        writePosition = write;
    });

    applyChangesAtBlockEnd();
}
