#include "effects/ZalDelay.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

#include <emmintrin.h>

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

    // Left and right in the two low lanes, the upper two zero.
    __m128 pair (const float (&channels)[2])
    {
        return _mm_unpacklo_ps (_mm_load_ss (&channels[0]), _mm_load_ss (&channels[1]));
    }

    void unpair (__m128 lanes, float (&channels)[2])
    {
        _mm_store_ss (&channels[0], lanes);
        _mm_store_ss (&channels[1], _mm_shuffle_ps (lanes, lanes, _MM_SHUFFLE (1, 1, 1, 1)));
    }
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
    queueChange (&lowpass.b0, (float) ((1.0 - a) / 2.0), sampleOffset);
    queueChange (&lowpass.b1, (float) ((1.0 - a) / 2.0), sampleOffset);
}

void ZalDelay::setHighpass (float frequency, int sampleOffset)
{
    const double t = warpedCorner (frequency);
    const double a = (1.0 - t) / (1.0 + t);
    queueChange (&highpass.a1, (float) a, sampleOffset);
    queueChange (&highpass.b0, (float) ((1.0 + a) / 2.0), sampleOffset);
    queueChange (&highpass.b1, (float) (-(1.0 + a) / 2.0), sampleOffset);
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
        highpassIn1[c] = highpassOut1[c] = lowpassOut1[c] = 0.0f;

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

    // The two channels run side by side in the low lanes of one vector (the
    // upper two stay zero), with the same arithmetic in the same order per lane.
    // The four smoothed values share another vector: bypass, feedback, time, wet.
    // The running state lives in locals for each segment.
    forEachSegment (numSamples, [&] (int start, int end)
    {
        const __m128 goals = _mm_setr_ps (bypassTargetFor (bypassTarget), feedbackTarget, timeTarget, wetTarget);
        const __m128 rates = _mm_setr_ps (bypassCoefficient, feedbackCoefficient, timeCoefficient, wetCoefficient);
        const __m128 goalShares = _mm_mul_ps (_mm_sub_ps (_mm_set1_ps (1.0f), rates), goals);

        const __m128 hpA1 = _mm_set1_ps (highpass.a1), hpB0 = _mm_set1_ps (highpass.b0), hpB1 = _mm_set1_ps (highpass.b1);
        const __m128 lpA1 = _mm_set1_ps (lowpass.a1), lpB0 = _mm_set1_ps (lowpass.b0), lpB1 = _mm_set1_ps (lowpass.b1);
        const __m128 one = _mm_set1_ps (1.0f);

        __m128 smoothed = _mm_setr_ps (bypassSmoothed, feedbackSmoothed, timeSmoothed, wetSmoothed);
        int write = writePosition;
        __m128 hpIn1 = pair (highpassIn1), hpOut1 = pair (highpassOut1), lpOut1 = pair (lowpassOut1);

        float* const lineLeft = halves[0];
        float* const lineRight = halves[1];
        const float* const inLeft = inputs[0];
        const float* const inRight = inputs[1];
        float* const outLeft = outputs[0];
        float* const outRight = outputs[1];

        for (int i = start; i < end; ++i)
        {
            const float time = _mm_cvtss_f32 (_mm_shuffle_ps (smoothed, smoothed, _MM_SHUFFLE (2, 2, 2, 2)));
            const int whole = (int) time;
            const float fraction = time - (float) whole;
            const int r = (write - whole) & mask;
            const int rBefore = (r - 1) & mask;

            const __m128 in = _mm_unpacklo_ps (_mm_load_ss (inLeft + i), _mm_load_ss (inRight + i));
            const __m128 at = _mm_unpacklo_ps (_mm_load_ss (lineLeft + r), _mm_load_ss (lineRight + r));
            const __m128 before = _mm_unpacklo_ps (_mm_load_ss (lineLeft + rBefore), _mm_load_ss (lineRight + rBefore));
            const __m128 x = _mm_add_ps (_mm_mul_ps (_mm_set1_ps (1.0f - fraction), at), _mm_mul_ps (_mm_set1_ps (fraction), before));

            // Each section's own term comes last, so the wait from one sample's
            // output to the next is one multiply and one add.
            const __m128 h = _mm_add_ps (_mm_mul_ps (hpA1, hpOut1), _mm_add_ps (_mm_mul_ps (hpB0, x), _mm_mul_ps (hpB1, hpIn1)));
            const __m128 y = _mm_add_ps (_mm_mul_ps (lpA1, lpOut1), _mm_add_ps (_mm_mul_ps (lpB0, h), _mm_mul_ps (lpB1, hpOut1)));

            hpIn1 = x;
            hpOut1 = h;
            lpOut1 = y;

            const __m128 bypass = _mm_shuffle_ps (smoothed, smoothed, _MM_SHUFFLE (0, 0, 0, 0));
            const __m128 feedback = _mm_shuffle_ps (smoothed, smoothed, _MM_SHUFFLE (1, 1, 1, 1));
            const __m128 wet = _mm_shuffle_ps (smoothed, smoothed, _MM_SHUFFLE (3, 3, 3, 3));

            const __m128 fed = _mm_add_ps (_mm_mul_ps (y, feedback), in);
            _mm_store_ss (lineLeft + write, fed);
            _mm_store_ss (lineRight + write, _mm_shuffle_ps (fed, fed, _MM_SHUFFLE (1, 1, 1, 1)));

            const __m128 mixed = _mm_add_ps (_mm_mul_ps (wet, y), _mm_mul_ps (in, _mm_sub_ps (one, wet)));
            const __m128 out = _mm_add_ps (_mm_mul_ps (mixed, _mm_sub_ps (one, bypass)), _mm_mul_ps (bypass, in));
            _mm_store_ss (outLeft + i, out);
            _mm_store_ss (outRight + i, _mm_shuffle_ps (out, out, _MM_SHUFFLE (1, 1, 1, 1)));

            write = (write + 1) & mask;

            smoothed = _mm_add_ps (goalShares, _mm_mul_ps (rates, smoothed));
        }

        alignas (16) float values[4];
        _mm_store_ps (values, smoothed);
        bypassSmoothed = values[0];
        feedbackSmoothed = values[1];
        timeSmoothed = values[2];
        wetSmoothed = values[3];
        writePosition = write;
        unpair (hpIn1, highpassIn1);
        unpair (hpOut1, highpassOut1);
        unpair (lpOut1, lowpassOut1);
    });

    applyChangesAtBlockEnd();
}
