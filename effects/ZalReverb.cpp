#include "effects/ZalReverb.h"

#include <algorithm>

#include <emmintrin.h>

namespace
{
    constexpr ParameterInfo reverbParameters[ZalReverb::numParameters] = {
        { "Bypass",    "Bypass",   "", 1, 0.0f, 1.0f,  0.0f,  1.0f },
        { "Size",      "Size",     "", 0, 0.0f, 10.0f, 3.0f,  0.1f },
        { "Width",     "Width",    "", 0, 0.0f, 10.0f, 5.0f,  0.1f },
        { "High Damp", "HighDamp", "", 0, 0.0f, 10.0f, 10.0f, 0.1f },
        { "Wet/Dry",   "WetDry",   "", 0, 0.0f, 10.0f, 10.0f, 0.1f },
    };
}

ZalReverb::ZalReverb() : KdfxEffect (reverbParameters)
{
    name = "ZAL Reverb";

    applyDefaults();

    // Nothing runs the effect yet: take the defaults in at once.
    takeStoredValues();

    scratch = std::make_unique<float[]> (2 * chunkSize);
}

ZalReverb::~ZalReverb() = default;

void ZalReverb::wetDryLevels (float w, float& wet, float& dry) noexcept
{
    if (w >= 5.0f)
    {
        wet = 0.05f * w + 0.5f;
        dry = (10.0f - w) * 3.0f * 0.05f;
    }
    else
    {
        wet = 0.15f * w;
        dry = (20.0f - w) * 0.05f;
    }
}

void ZalReverb::applyParameter (int index, float value) noexcept
{
    switch (index)
    {
        case 0: bypassTarget = value >= 0.5f ? 1.0f : 0.0f; break;
        case 1: settings.roomSize = value * 0.1f; break;
        case 2: settings.width = value * 0.1f; break;
        case 3: settings.damping = value * 0.1f; break;
        case 4: wetDryLevels (value, settings.wetLevel, settings.dryLevel); break;
        default: break;
    }
}

void ZalReverb::handOverSettings() noexcept
{
    const auto& current = reverb.getParameters();

    if (current.roomSize == settings.roomSize && current.width == settings.width && current.damping == settings.damping
        && current.wetLevel == settings.wetLevel && current.dryLevel == settings.dryLevel)
        return;

    auto changed = current;
    changed.roomSize = settings.roomSize;
    changed.width = settings.width;
    changed.damping = settings.damping;
    changed.wetLevel = settings.wetLevel;
    changed.dryLevel = settings.dryLevel;
    reverb.setParameters (changed);
}

void ZalReverb::prepare (double newSampleRate)
{
    sampleRate = zal::usableSampleRate (newSampleRate);
    bypassCoefficient = smoothingCoefficient (0.01f);

    // Settings first: the new rate then starts the reverb at them, not on a ramp.
    takeStoredValues();
    reverb.setSampleRate (sampleRate);

    reset();
}

void ZalReverb::reset()
{
    bypassSmoothed = 1.0f;
    clearTail();
    takeStoredValues();
}

void ZalReverb::clearTail()
{
    reverb.reset();
}

void ZalReverb::takeUpSongPosition (int64_t) noexcept
{
    bypassSmoothed = bypassTargetFor (bypassTarget);
    handOverSettings();
    reverb.reachSettings();
}

void ZalReverb::takeStoredValues()
{
    // Audio is stopped here: the bypass and the settings from the stored values.
    resetToStoredValues();
    handOverSettings();
}

void ZalReverb::process (const float* const* inputs, float* const* outputs, int numSamples)
{
    juce::ScopedNoDenormals noDenormals;

    float* const left = scratch.get();
    float* const right = scratch.get() + chunkSize;

    // The changes marked before a chunk reach the reverb before it runs, so a
    // setting plays from the chunk's first sample.
    forEachSegment<chunkSize> (numSamples, [&] (int start, int end)
    {
        const int m = end - start;
        std::copy (inputs[0] + start, inputs[0] + end, left);
        std::copy (inputs[1] + start, inputs[1] + end, right);

        handOverSettings();
        reverb.processStereo (left, right, m);

        const float bypassGoal = bypassTargetFor (bypassTarget);
        const float rate = bypassCoefficient;
        // In a local: the output stores could otherwise alias it.
        float bypass = bypassSmoothed;

        int j = 0;
        // Settled (one more step gives the same value): the crossfade is
        // the same for every sample, four at a time.
        if ((1.0f - rate) * bypassGoal + rate * bypass == bypass)
        {
            const __m128 keep = _mm_set1_ps (1.0f - bypass), pass = _mm_set1_ps (bypass);
            for (; j + 4 <= m; j += 4)
                for (int c = 0; c < 2; ++c)
                {
                    const float* wet = c == 0 ? left : right;
                    const int i = start + j;
                    const __m128 in = _mm_loadu_ps (inputs[c] + i);
                    _mm_storeu_ps (outputs[c] + i, _mm_add_ps (_mm_mul_ps (keep, _mm_loadu_ps (wet + j)), _mm_mul_ps (pass, in)));
                }
        }

        for (; j < m; ++j)
        {
            const int i = start + j;
            const float inLeft = inputs[0][i], inRight = inputs[1][i];
            outputs[0][i] = (1.0f - bypass) * left[j] + bypass * inLeft;
            outputs[1][i] = (1.0f - bypass) * right[j] + bypass * inRight;
            smooth (bypass, bypassGoal, rate);
        }

        bypassSmoothed = bypass;
    });
}
