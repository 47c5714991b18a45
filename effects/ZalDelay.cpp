#include "effects/ZalDelay.h"

#include "effects/FourSampleLines.h"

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
    __m128 packPair (const float (&channels)[2])
    {
        return _mm_unpacklo_ps (_mm_load_ss (&channels[0]), _mm_load_ss (&channels[1]));
    }

    void unpackPair (__m128 lanes, float (&channels)[2])
    {
        _mm_store_ss (&channels[0], lanes);
        _mm_store_ss (&channels[1], _mm_shuffle_ps (lanes, lanes, _MM_SHUFFLE (1, 1, 1, 1)));
    }

    // More than two seconds per channel, in a power of two for the wrap-around mask.
    int delayLineLengthFor (double sampleRate)
    {
        const auto needed = 2 + (long long) (2.0 * sampleRate);
        long long length = 2;
        while (length <= needed)
            length *= 2;
        return (int) length;
    }
}

ZalDelay::ZalDelay() : KdfxEffect (delayParameters)
{
    name = "ZAL Delay";

    // The line for the usual rates is taken and touched now, while the
    // instance is made: a host's activation then only clears it.
    length = delayLineLengthFor (48000.0);
    line = std::make_unique<float[]> ((size_t) (2 * length));

    applyDefaults();
}

ZalDelay::~ZalDelay() = default;

void ZalDelay::applyParameter (int index, float value) noexcept
{
    switch (index)
    {
        case 0: bypassTarget = value >= 0.5f ? 1.0f : 0.0f; break;
        case 1: setTime (value); break;
        case 2: feedbackTarget = value * 0.099f; break;
        case 3: setLowpass (value); break;
        case 4: setHighpass (value); break;
        case 5: wetTarget = value * 0.1f; break;
        default: break;
    }
}

void ZalDelay::setTime (float time) noexcept
{
    timeTarget = (float) (long long) ((double) time * sampleRate);
}

double ZalDelay::warpedCorner (float frequency) const noexcept
{
    const double corner = std::min ((double) (frequency + frequency), 2.0 * highestCornerRatio * sampleRate);
    return std::tan (corner * juce::MathConstants<double>::pi / sampleRate * 0.5);
}

void ZalDelay::setLowpass (float frequency) noexcept
{
    const double t = warpedCorner (frequency);
    const double a = (1.0 - t) / (1.0 + t);
    lowpass.a1 = (float) a;
    lowpass.b0 = (float) ((1.0 - a) / 2.0);
    lowpass.b1 = (float) ((1.0 - a) / 2.0);
}

void ZalDelay::setHighpass (float frequency) noexcept
{
    const double t = warpedCorner (frequency);
    const double a = (1.0 - t) / (1.0 + t);
    highpass.a1 = (float) a;
    highpass.b0 = (float) ((1.0 + a) / 2.0);
    highpass.b1 = (float) (-(1.0 + a) / 2.0);
}

void ZalDelay::prepare (double newSampleRate)
{
    sampleRate = zal::usableSampleRate (newSampleRate);

    if (const int newLength = delayLineLengthFor (sampleRate); newLength != length)
    {
        length = newLength;
        line = std::make_unique<float[]> ((size_t) (2 * length));
    }
    prepared = true;
    writePosition = 0;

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
    clearTail();

    resetToStoredValues();

    timeSmoothed = 0.0f;
}

void ZalDelay::clearTail()
{
    if (line != nullptr)
        std::fill (line.get(), line.get() + 2 * length, 0.0f);
    for (int c = 0; c < 2; ++c)
        highpassIn1[c] = highpassOut1[c] = lowpassOut1[c] = 0.0f;
}

void ZalDelay::takeUpSongPosition (int64_t) noexcept
{
    bypassSmoothed = bypassTargetFor (bypassTarget);
    feedbackSmoothed = feedbackTarget;
    timeSmoothed = timeTarget;
    wetSmoothed = wetTarget;
}

void ZalDelay::process (const float* const* inputs, float* const* outputs, int numSamples)
{
    if (! prepared)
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
        __m128 hpIn1 = packPair (highpassIn1), hpOut1 = packPair (highpassOut1), lpOut1 = packPair (lowpassOut1);

        float* const lineLeft = halves[0];
        float* const lineRight = halves[1];
        const float* const inLeft = inputs[0];
        const float* const inRight = inputs[1];
        float* const outLeft = outputs[0];
        float* const outRight = outputs[1];

        // One sample with its smoothed values given: bypass, feedback, time, wet.
        const auto step = [&] (int i, __m128 settings)
        {
            const float time = _mm_cvtss_f32 (_mm_shuffle_ps (settings, settings, _MM_SHUFFLE (2, 2, 2, 2)));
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

            const __m128 bypass = _mm_shuffle_ps (settings, settings, _MM_SHUFFLE (0, 0, 0, 0));
            const __m128 feedback = _mm_shuffle_ps (settings, settings, _MM_SHUFFLE (1, 1, 1, 1));
            const __m128 wet = _mm_shuffle_ps (settings, settings, _MM_SHUFFLE (3, 3, 3, 3));

            const __m128 fed = _mm_add_ps (_mm_mul_ps (y, feedback), in);
            _mm_store_ss (lineLeft + write, fed);
            _mm_store_ss (lineRight + write, _mm_shuffle_ps (fed, fed, _MM_SHUFFLE (1, 1, 1, 1)));

            const __m128 mixed = _mm_add_ps (_mm_mul_ps (wet, y), _mm_mul_ps (in, _mm_sub_ps (one, wet)));
            const __m128 out = _mm_add_ps (_mm_mul_ps (mixed, _mm_sub_ps (one, bypass)), _mm_mul_ps (bypass, in));
            _mm_store_ss (outLeft + i, out);
            _mm_store_ss (outRight + i, _mm_shuffle_ps (out, out, _MM_SHUFFLE (1, 1, 1, 1)));

            write = (write + 1) & mask;
        };

        // Only the smoothing and the sections' recursion must go sample by
        // sample. Four samples at a time, when all four read from behind the
        // writes of the four (a delay of four samples or more), the reads, the
        // mix and the line's writes share vectors, one lane per sample, with
        // the same arithmetic per value as step().

        // Four samples' smoothed values, one lane per sample, and what they
        // read from the line (the sections' input).
        struct Group
        {
            __m128 settings[4];
            __m128 bypass, feedback, time, wet;
            __m128i whole;
            __m128 xLeft, xRight;
        };

        // Settled (one more step gives the same bits) the smoothing stays where
        // it is, and its chain of steps need not run.
        const __m128 nextStep = _mm_add_ps (goalShares, _mm_mul_ps (rates, smoothed));
        const bool settled = _mm_movemask_ps (_mm_castsi128_ps (_mm_cmpeq_epi32 (_mm_castps_si128 (nextStep), _mm_castps_si128 (smoothed)))) == 15;

        const auto smoothFour = [&] (Group& g)
        {
            if (settled)
                for (auto& s : g.settings)
                    s = smoothed;
            else
                for (auto& s : g.settings)
                {
                    s = smoothed;
                    smoothed = _mm_add_ps (goalShares, _mm_mul_ps (rates, smoothed));
                }
            g.bypass = g.settings[0], g.feedback = g.settings[1], g.time = g.settings[2], g.wet = g.settings[3];
            _MM_TRANSPOSE4_PS (g.bypass, g.feedback, g.time, g.wet);
            g.whole = _mm_cvttps_epi32 (g.time);
        };

        const auto readFour = [&] (Group& g, int writeAt)
        {
            const float* const lines[2] = { lineLeft, lineRight };
            __m128 read[2];
            four_sample_lines::read (lines, read, mask, writeAt, g.whole, _mm_sub_ps (g.time, _mm_cvtepi32_ps (g.whole)));
            g.xLeft = read[0];
            g.xRight = read[1];
        };

        const auto finishFour = [&] (int i, const Group& g)
        {
            // The sections sample by sample, the two channels side by side.
            const __m128 x01 = _mm_unpacklo_ps (g.xLeft, g.xRight), x23 = _mm_unpackhi_ps (g.xLeft, g.xRight);
            const __m128 xs[4] = { x01, _mm_movehl_ps (x01, x01), x23, _mm_movehl_ps (x23, x23) };
            __m128 ys[4];
            for (int s = 0; s < 4; ++s)
            {
                const __m128 x = xs[s];
                const __m128 h = _mm_add_ps (_mm_mul_ps (hpA1, hpOut1), _mm_add_ps (_mm_mul_ps (hpB0, x), _mm_mul_ps (hpB1, hpIn1)));
                const __m128 y = _mm_add_ps (_mm_mul_ps (lpA1, lpOut1), _mm_add_ps (_mm_mul_ps (lpB0, h), _mm_mul_ps (lpB1, hpOut1)));
                hpIn1 = x;
                hpOut1 = h;
                lpOut1 = y;
                ys[s] = y;
            }
            const __m128 y01 = _mm_movelh_ps (ys[0], ys[1]), y23 = _mm_movelh_ps (ys[2], ys[3]);
            const __m128 yLeft = _mm_shuffle_ps (y01, y23, _MM_SHUFFLE (2, 0, 2, 0));
            const __m128 yRight = _mm_shuffle_ps (y01, y23, _MM_SHUFFLE (3, 1, 3, 1));

            const __m128 left = _mm_loadu_ps (inLeft + i), right = _mm_loadu_ps (inRight + i);
            const __m128 fedLeft = _mm_add_ps (_mm_mul_ps (yLeft, g.feedback), left);
            const __m128 fedRight = _mm_add_ps (_mm_mul_ps (yRight, g.feedback), right);
            four_sample_lines::write (lineLeft, mask, write, fedLeft);
            four_sample_lines::write (lineRight, mask, write, fedRight);
            write = (write + 4) & mask;

            const __m128 dryShare = _mm_sub_ps (one, g.wet), pass = _mm_sub_ps (one, g.bypass);
            const __m128 mixedLeft = _mm_add_ps (_mm_mul_ps (g.wet, yLeft), _mm_mul_ps (left, dryShare));
            const __m128 mixedRight = _mm_add_ps (_mm_mul_ps (g.wet, yRight), _mm_mul_ps (right, dryShare));
            _mm_storeu_ps (outLeft + i, _mm_add_ps (_mm_mul_ps (mixedLeft, pass), _mm_mul_ps (g.bypass, left)));
            _mm_storeu_ps (outRight + i, _mm_add_ps (_mm_mul_ps (mixedRight, pass), _mm_mul_ps (g.bypass, right)));
        };

        int i = start;
        const int groupsEnd = start + ((end - start) & ~3);

        // With a delay of eight samples or more all through the segment (the
        // smoothed time stays between where it is and its target), the next
        // four samples' reads lie behind this four's writes: they are taken a
        // step ahead, so that their wait overlaps the sections' recursion.
        const float shortest = std::min (_mm_cvtss_f32 (_mm_shuffle_ps (smoothed, smoothed, _MM_SHUFFLE (2, 2, 2, 2))),
                                         _mm_cvtss_f32 (_mm_shuffle_ps (goals, goals, _MM_SHUFFLE (2, 2, 2, 2))));
        if (groupsEnd - start >= 8 && shortest >= 9.0f)
        {
            Group current, next;
            smoothFour (current);
            readFour (current, write);
            for (; i + 4 < groupsEnd; i += 4)
            {
                smoothFour (next);
                readFour (next, (write + 4) & mask);
                finishFour (i, current);
                current = next;
            }
            finishFour (i, current);
            i += 4;
        }

        for (; i < groupsEnd; i += 4)
        {
            Group g;
            smoothFour (g);
            if (_mm_movemask_ps (_mm_castsi128_ps (_mm_cmpgt_epi32 (g.whole, _mm_set1_epi32 (3)))) != 15)
            {
                for (int s = 0; s < 4; ++s)
                    step (i + s, g.settings[s]);
                continue;
            }
            readFour (g, write);
            finishFour (i, g);
        }

        for (; i < end; ++i)
        {
            step (i, smoothed);
            smoothed = _mm_add_ps (goalShares, _mm_mul_ps (rates, smoothed));
        }

        alignas (16) float values[4];
        _mm_store_ps (values, smoothed);
        bypassSmoothed = values[0];
        feedbackSmoothed = values[1];
        timeSmoothed = values[2];
        wetSmoothed = values[3];
        writePosition = write;
        unpackPair (hpIn1, highpassIn1);
        unpackPair (hpOut1, highpassOut1);
        unpackPair (lpOut1, lowpassOut1);
    });
}
