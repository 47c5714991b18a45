#include "effects/ZalDelay.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

namespace
{
    constexpr ParameterInfo delayParameters[ZalDelay::numParameters] = {
        { "Bypass",   "Bypass",   "",    1, 0.0f,   1.0f,     0.0f,     1.0f },
        { "Time",     "Time",     "sec", 0, 0.001f, 2.0f,     0.25f,    0.001f },
        { "Depth",    "Depth",    "",    0, 0.0f,   10.0f,    2.5f,     0.1f },
        { "Lowpass",  "Lowpass",  "Hz",  0, 10.0f,  20000.0f, 20000.0f, 10.0f },
        { "Highpass", "Highpass", "Hz",  0, 10.0f,  20000.0f, 10.0f,    10.0f },
        { "Wet/Dry",  "WetDry",   "",    0, 0.0f,   10.0f,    3.0f,     0.1f },
    };

    // Highest corner as a share of the rate: the bilinear warp tan(pi f / rate)
    // goes infinite at Nyquist and flips sign beyond it, which makes the
    // sections unstable (the default 20 kHz low-pass at rates below 40 kHz).
    constexpr double highestCornerRatio = 0.49;
}

ZalDelay::ZalDelay() : KdfxEffect (delayParameters)
{
    name = "ZAL Delay";

    applyDefaults();
}

ZalDelay::~ZalDelay() = default;

void ZalDelay::setParameter (int index, float value, int sampleOffset)
{
    if (! storeValue (index, value))
        return;

    switch (index)
    {
        case 0: queueChange (&bypassTarget, value >= 0.5f ? 1.0f : 0.0f, sampleOffset); break;
        case 1: pushTime (value, sampleOffset); break;
        case 2: queueChange (&feedbackTarget, value * 0.099f, sampleOffset); break;
        case 3: setLowpass (value, sampleOffset); break;
        case 4: setHighpass (value, sampleOffset); break;
        case 5: queueChange (&wetTarget, value * 0.1f, sampleOffset); break;
        default: break;
    }
}

void ZalDelay::pushTime (float time, int sampleOffset)
{
    queueChange (&timeTarget, (float) (long long) ((double) time * sampleRate), sampleOffset);
}

double ZalDelay::warpedCorner (float frequency) const
{
    const double corner = std::min ((double) (frequency + frequency), 2.0 * highestCornerRatio * sampleRate);
    return std::tan (corner * juce::MathConstants<double>::pi / sampleRate * 0.5);
}

void ZalDelay::setLowpass (float frequency, int sampleOffset)
{
    const double t = warpedCorner (frequency);
    const double a = (1.0 - t) / (1.0 + t);
    queueChange (&lowpass.a1, (float) a, sampleOffset);
    queueChange (&lowpass.a2, 0.0f, sampleOffset);
    queueChange (&lowpass.b0, (float) ((1.0 - a) / 2.0), sampleOffset);
    queueChange (&lowpass.b1, (float) ((1.0 - a) / 2.0), sampleOffset);
    queueChange (&lowpass.b2, 0.0f, sampleOffset);
}

void ZalDelay::setHighpass (float frequency, int sampleOffset)
{
    const double t = warpedCorner (frequency);
    const double a = (1.0 - t) / (1.0 + t);
    queueChange (&highpass.a1, (float) a, sampleOffset);
    queueChange (&highpass.a2, 0.0f, sampleOffset);
    queueChange (&highpass.b0, (float) ((1.0 + a) / 2.0), sampleOffset);
    queueChange (&highpass.b1, (float) (-(1.0 + a) / 2.0), sampleOffset);
    queueChange (&highpass.b2, 0.0f, sampleOffset);
}

void ZalDelay::prepare (double newSampleRate)
{
    sampleRate = zal::usableSampleRate (newSampleRate);

    const auto needed = 2 + (long long) (2.0 * sampleRate);
    long long newLength = 2;
    while (newLength <= needed)
        newLength *= 2;

    length = (int) newLength;
    line = std::make_unique<float[]> ((size_t) (2 * length));
    writePosition = 0;

    pushTime (getParameter (1), 0);

    const float coefficient = smoothingCoefficient (0.01f);
    bypassCoefficient = coefficient;
    feedbackCoefficient = coefficient;
    wetCoefficient = coefficient;
    timeCoefficient = smoothingCoefficient (0.2f);

    reset();
}

void ZalDelay::reset()
{
    bypassSmoothed = 1.0f;
    feedbackSmoothed = 0.0f;
    wetSmoothed = 0.0f;

    if (line != nullptr)
        std::fill (line.get(), line.get() + 2 * length, 0.0f);

    reapplyStoredValues();

    timeSmoothed = 0.0f;
    for (int c = 0; c < 2; ++c)
        highpassIn1[c] = highpassIn2[c] = highpassOut1[c] = highpassOut2[c] = lowpassOut1[c] = lowpassOut2[c] = 0.0f;

    applyChangesAtBlockEnd();
}

void ZalDelay::process (const float* const* inputs, float* const* outputs, int numSamples)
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
        const float feedbackGoal = feedbackTarget, timeGoal = timeTarget, wetGoal = wetTarget;
        const float bypassRate = bypassCoefficient, feedbackRate = feedbackCoefficient;
        const float timeRate = timeCoefficient, wetRate = wetCoefficient;
        const Section hp = highpass, lp = lowpass;

        float bypass = bypassSmoothed, feedback = feedbackSmoothed, time = timeSmoothed, wet = wetSmoothed;
        int write = writePosition;
        float hpIn1[2] = { highpassIn1[0], highpassIn1[1] }, hpIn2[2] = { highpassIn2[0], highpassIn2[1] };
        float hpOut1[2] = { highpassOut1[0], highpassOut1[1] }, hpOut2[2] = { highpassOut2[0], highpassOut2[1] };
        float lpOut1[2] = { lowpassOut1[0], lowpassOut1[1] }, lpOut2[2] = { lowpassOut2[0], lowpassOut2[1] };

        for (int i = start; i < end; ++i)
        {
            const int whole = (int) time;
            const float fraction = time - (float) whole;
            const int r = (write - whole) & mask;
            const int rBefore = (r - 1) & mask;

            for (int c = 0; c < 2; ++c)
            {
                const float in = inputs[c][i];
                const float x = (1.0f - fraction) * halves[c][r] + fraction * halves[c][rBefore];

                const float h = hp.a1 * hpOut1[c] + hp.a2 * hpOut2[c] + hp.b0 * x + hp.b1 * hpIn1[c] + hp.b2 * hpIn2[c];
                const float y = lp.a1 * lpOut1[c] + lp.a2 * lpOut2[c] + lp.b0 * h + lp.b1 * hpOut1[c] + lp.b2 * hpOut2[c];

                hpIn2[c] = hpIn1[c];
                hpIn1[c] = x;
                hpOut2[c] = hpOut1[c];
                hpOut1[c] = h;
                lpOut2[c] = lpOut1[c];
                lpOut1[c] = y;

                halves[c][write] = y * feedback + in;
                outputs[c][i] = (wet * y + in * (1.0f - wet)) * (1.0f - bypass) + bypass * in;
            }

            write = (write + 1) & mask;

            smooth (bypass, bypassGoal, bypassRate);
            smooth (feedback, feedbackGoal, feedbackRate);
            smooth (time, timeGoal, timeRate);
            smooth (wet, wetGoal, wetRate);
        }

        bypassSmoothed = bypass;
        feedbackSmoothed = feedback;
        timeSmoothed = time;
        wetSmoothed = wet;
        writePosition = write;
        for (int c = 0; c < 2; ++c)
        {
            highpassIn1[c] = hpIn1[c];
            highpassIn2[c] = hpIn2[c];
            highpassOut1[c] = hpOut1[c];
            highpassOut2[c] = hpOut2[c];
            lowpassOut1[c] = lpOut1[c];
            lowpassOut2[c] = lpOut2[c];
        }
    });

    applyChangesAtBlockEnd();
}
