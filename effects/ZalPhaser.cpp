#include "effects/ZalPhaser.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>

namespace
{
    constexpr ParameterInfo phaserParameters[ZalPhaser::numParameters] = {
        { "Bypass",   "Bypass",   "",   1, 0.0f,   1.0f,  0.0f, 1.0f },
        { "Stereo",   "Stereo",   "",   0, 0.0f,   10.0f, 2.5f, 0.1f },
        { "Speed",    "Speed",    "Hz", 0, 0.02f,  10.0f, 1.0f, 0.02f },
        { "Feedback", "Feedback", "",   0, -10.0f, 10.0f, 5.0f, 0.1f },
        { "Lowpass",  "Lowpass",  "",   0, 0.0f,   10.0f, 2.0f, 0.1f },
        { "Wet/Dry",  "WetDry",   "",   0, -10.0f, 10.0f, 5.0f, 0.1f },
    };

    // A loop gain of exactly 1 never lets go: the all-pass chain passes DC
    // (and Nyquist) at unity, so a DC offset fed in at Feedback 10 would stay
    // at the output for good. Just below 1 it dies away within milliseconds.
    constexpr float maximumFeedback = 0.99f;
}

ZalPhaser::ZalPhaser() : KdfxEffect (phaserParameters)
{
    name = "ZAL Phaser";

    applyDefaults();
}

ZalPhaser::~ZalPhaser() = default;

void ZalPhaser::setParameter (int index, float value, int sampleOffset)
{
    if (! storeValue (index, value))
        return;

    switch (index)
    {
        case 0: updateMix (sampleOffset); break;
        case 1: queueChange (&stereoTarget, value * 0.1f, sampleOffset); break;
        case 2: pushSpeed (value, sampleOffset); break;
        case 3: queueChange (&feedbackTarget, std::clamp (value * 0.1f, -maximumFeedback, maximumFeedback), sampleOffset); break;
        case 4: queueChange (&lowpassTarget, value * 0.1f, sampleOffset); break;
        case 5: updateMix (sampleOffset); break;
        default: break;
    }
}

void ZalPhaser::updateMix (int sampleOffset)
{
    const float bypass = getParameter (0);
    const float w = getParameter (5);
    float dry, wet;

    if (bypass >= 0.5f)
    {
        dry = 1.0f;
        wet = 0.0f;
    }
    else if (w < -5.0f)
    {
        dry = 0.15f * w + 1.5f;
        wet = 0.05f * (w - 10.0f);
    }
    else if (w < 0.0f)
    {
        dry = 0.05f * w + 1.0f;
        wet = 0.15f * w;
    }
    else if (w < 5.0f)
    {
        dry = 0.05f * (20.0f - w);
        wet = 0.15f * w;
    }
    else
    {
        dry = 0.15f * (10.0f - w);
        wet = 0.05f * w + 0.5f;
    }

    queueChange (&wetTarget, wet, sampleOffset);
    queueChange (&dryTarget, dry, sampleOffset);
}

void ZalPhaser::pushSpeed (float speed, int sampleOffset)
{
    queueChange (&lfoIncrement, (float) (2.0 * (double) speed / sampleRate), sampleOffset);
}

void ZalPhaser::prepare (double newSampleRate)
{
    sampleRate = zal::usableSampleRate (newSampleRate);
    pushSpeed (getParameter (2), 0);

    const float coefficient = smoothingCoefficient (0.01f);
    stereoCoefficient = coefficient;
    feedbackCoefficient = coefficient;
    lowpassCoefficient = coefficient;
    mixCoefficient = coefficient;

    reset();
}

void ZalPhaser::reset()
{
    for (int c = 0; c < 2; ++c)
    {
        chainInput[c] = 0.0f;
        lowpassState[c] = 0.0f;
        for (auto& stage : stageOutput)
            stage[c] = 0.0f;
    }

    lfoPhase = 0.0f;
    stereoSmoothed = feedbackSmoothed = lowpassSmoothed = drySmoothed = wetSmoothed = 0.0f;

    reapplyStoredValues();

    applyChangesAtBlockEnd();
}

void ZalPhaser::process (const float* const* inputs, float* const* outputs, int numSamples)
{
    juce::ScopedNoDenormals noDenormals;

    // The running state is copied into locals for each segment: the output
    // stores could otherwise alias it and force every value through memory.
    forEachSegment (numSamples, [&] (int start, int end)
    {
        // A forced bypass holds the balance at dry alone.
        const bool forced = isBypassForced();
        const float dryGoal = forced ? 1.0f : dryTarget;
        const float wetGoal = forced ? 0.0f : wetTarget;
        const float stereoGoal = stereoTarget, feedbackGoal = feedbackTarget, lowpassGoal = lowpassTarget;
        const float stereoRate = stereoCoefficient, feedbackRate = feedbackCoefficient;
        const float lowpassRate = lowpassCoefficient, mixRate = mixCoefficient;
        const float increment = lfoIncrement;

        float stereo = stereoSmoothed, feedback = feedbackSmoothed, lowpassAmount = lowpassSmoothed;
        float dry = drySmoothed, wet = wetSmoothed, phaseLeft = lfoPhase;
        float chain[2] = { chainInput[0], chainInput[1] };
        float lowpassed[2] = { lowpassState[0], lowpassState[1] };
        float stages[4][2];
        for (int s = 0; s < 4; ++s)
            for (int c = 0; c < 2; ++c)
                stages[s][c] = stageOutput[s][c];

        for (int i = start; i < end; ++i)
        {
            smooth (stereo, stereoGoal, stereoRate);
            smooth (feedback, feedbackGoal, feedbackRate);
            smooth (lowpassAmount, lowpassGoal, lowpassRate);
            smooth (dry, dryGoal, mixRate);
            smooth (wet, wetGoal, mixRate);

            phaseLeft += increment;
            if (phaseLeft >= 1.0f)
                phaseLeft -= 2.0f;

            float rightPhase = phaseLeft + stereo;
            if (rightPhase >= 1.0f)
                rightPhase -= 2.0f;

            const float in[2] = { inputs[0][i], inputs[1][i] };
            const float phase[2] = { phaseLeft, rightPhase };

            for (int c = 0; c < 2; ++c)
            {
                const float y4 = stages[3][c];
                outputs[c][i] = std::clamp (wet * y4 + dry * in[c], -1.0f, 1.0f);

                const float a = std::clamp (0.9375f - 0.1875f * phase[c] * phase[c], -1.0f, 1.0f);

                const float lowpass = y4 - y4 * lowpassGoal + lowpassAmount * lowpassed[c];
                lowpassed[c] = lowpass;

                const float x = in[c] + feedback * lowpass;

                float previousInput = chain[c];
                float input = x;
                chain[c] = x;

                for (auto& stage : stages)
                {
                    const float y = previousInput - a * input + a * stage[c];
                    previousInput = stage[c];
                    stage[c] = y;
                    input = y;
                }
            }
        }

        stereoSmoothed = stereo;
        feedbackSmoothed = feedback;
        lowpassSmoothed = lowpassAmount;
        drySmoothed = dry;
        wetSmoothed = wet;
        lfoPhase = phaseLeft;
        for (int c = 0; c < 2; ++c)
        {
            chainInput[c] = chain[c];
            lowpassState[c] = lowpassed[c];
            for (int s = 0; s < 4; ++s)
                stageOutput[s][c] = stages[s][c];
        }
    });

    applyChangesAtBlockEnd();
}
