#include "effects/ZalPhaser.h"

#include "engine/SongPhase.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>

#include <emmintrin.h>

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

    // std::clamp per lane, a not-a-number passed through as it does.
    __m128 clamp (__m128 v, __m128 lower, __m128 upper)
    {
        return _mm_max_ps (lower, _mm_min_ps (upper, v));
    }
}

ZalPhaser::ZalPhaser() : KdfxEffect (phaserParameters)
{
    name = "ZAL Phaser";

    applyDefaults();
}

ZalPhaser::~ZalPhaser() = default;

void ZalPhaser::applyParameter (int index, float value) noexcept
{
    switch (index)
    {
        case 0: updateMix(); break;
        case 1: stereoTarget = value * 0.1f; break;
        case 2: setSpeed (value); break;
        case 3: feedbackTarget = std::clamp (value * 0.1f, -maximumFeedback, maximumFeedback); break;
        case 4: lowpassTarget = value * 0.1f; break;
        case 5: updateMix(); break;
        default: break;
    }
}

// Bypass and Wet/Dry together set both levels: each from the value that plays.
void ZalPhaser::updateMix() noexcept
{
    const float bypass = appliedValue (0);
    const float w = appliedValue (5);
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

    wetTarget = wet;
    dryTarget = dry;
}

void ZalPhaser::setSpeed (float speed) noexcept
{
    lfoIncrement = (float) (2.0 * (double) speed / sampleRate);
}

void ZalPhaser::prepare (double newSampleRate)
{
    sampleRate = zal::usableSampleRate (newSampleRate);

    const float coefficient = smoothingCoefficient (0.01f);
    stereoCoefficient = coefficient;
    feedbackCoefficient = coefficient;
    lowpassCoefficient = coefficient;
    mixCoefficient = coefficient;

    reset();
}

void ZalPhaser::reset()
{
    clearTail();
    lfoPhase = 0.0f;
    stereoSmoothed = feedbackSmoothed = lowpassSmoothed = drySmoothed = wetSmoothed = 0.0f;

    resetToStoredValues();
}

void ZalPhaser::clearTail()
{
    for (int c = 0; c < 2; ++c)
    {
        chainInput[c] = 0.0f;
        lowpassState[c] = 0.0f;
        for (auto& stage : stageOutput)
            stage[c] = 0.0f;
    }
}

void ZalPhaser::takeUpSongPosition (int64_t songSample) noexcept
{
    const bool forced = isBypassForced();
    stereoSmoothed = stereoTarget;
    feedbackSmoothed = feedbackTarget;
    lowpassSmoothed = lowpassTarget;
    drySmoothed = forced ? 1.0f : dryTarget;
    wetSmoothed = forced ? 0.0f : wetTarget;
    lfoPhase = songPhaseOnGrid (lfoIncrement, songSample);
}

void ZalPhaser::process (const float* const* inputs, float* const* outputs, int numSamples)
{
    juce::ScopedNoDenormals noDenormals;

    // The two channels run side by side in the low lanes of one vector (the
    // upper two stay zero), with the same arithmetic per lane; four of the smoothed values share another vector (stereo,
    // feedback, low-pass, dry) and the wet level a third. The running state
    // lives in locals for each segment.
    const auto placeLfo = [this] (int64_t songSample) { lfoPhase = songPhase (lfoIncrement, songSample); };
    forEachSegmentOnTheSong (outputs, numSamples, placeLfo, [&] (int start, int end)
    {
        // A forced bypass holds the balance at dry alone.
        const bool forced = isBypassForced();
        const __m128 goals = _mm_setr_ps (stereoTarget, feedbackTarget, lowpassTarget, forced ? 1.0f : dryTarget);
        const __m128 rates = _mm_setr_ps (stereoCoefficient, feedbackCoefficient, lowpassCoefficient, mixCoefficient);
        const __m128 goalShares = _mm_mul_ps (_mm_sub_ps (_mm_set1_ps (1.0f), rates), goals);
        const __m128 wetGoalShare = _mm_set1_ps ((1.0f - mixCoefficient) * (forced ? 0.0f : wetTarget));
        const __m128 wetRate = _mm_set1_ps (mixCoefficient);
        const __m128 lowpassKeep = _mm_set1_ps (1.0f - lowpassTarget);
        const __m128 lower = _mm_set1_ps (-1.0f), upper = _mm_set1_ps (1.0f);
        const __m128 middle = _mm_set1_ps (0.9375f), curve = _mm_set1_ps (0.1875f);
        const float increment = lfoIncrement;

        __m128 smoothed = _mm_setr_ps (stereoSmoothed, feedbackSmoothed, lowpassSmoothed, drySmoothed);
        __m128 wet = _mm_set1_ps (wetSmoothed);
        float phaseLeft = lfoPhase;
        __m128 chain = pair (chainInput), lowpassed = pair (lowpassState);
        __m128 stages[4];
        for (int s = 0; s < 4; ++s)
            stages[s] = pair (stageOutput[s]);

        const float* const inLeft = inputs[0];
        const float* const inRight = inputs[1];
        float* const outLeft = outputs[0];
        float* const outRight = outputs[1];

        for (int i = start; i < end; ++i)
        {
            smoothed = _mm_add_ps (goalShares, _mm_mul_ps (rates, smoothed));
            wet = _mm_add_ps (wetGoalShare, _mm_mul_ps (wetRate, wet));
            const __m128 feedback = _mm_shuffle_ps (smoothed, smoothed, _MM_SHUFFLE (1, 1, 1, 1));
            const __m128 lowpassAmount = _mm_shuffle_ps (smoothed, smoothed, _MM_SHUFFLE (2, 2, 2, 2));
            const __m128 dry = _mm_shuffle_ps (smoothed, smoothed, _MM_SHUFFLE (3, 3, 3, 3));

            phaseLeft += increment;
            if (phaseLeft >= 1.0f)
                phaseLeft -= 2.0f;

            float rightPhase = phaseLeft + _mm_cvtss_f32 (smoothed);
            if (rightPhase >= 1.0f)
                rightPhase -= 2.0f;

            const __m128 in = _mm_unpacklo_ps (_mm_load_ss (inLeft + i), _mm_load_ss (inRight + i));
            const __m128 phase = _mm_unpacklo_ps (_mm_set_ss (phaseLeft), _mm_set_ss (rightPhase));

            const __m128 y4 = stages[3];
            const __m128 out = clamp (_mm_add_ps (_mm_mul_ps (wet, y4), _mm_mul_ps (dry, in)), lower, upper);
            _mm_store_ss (outLeft + i, out);
            _mm_store_ss (outRight + i, _mm_shuffle_ps (out, out, _MM_SHUFFLE (1, 1, 1, 1)));

            const __m128 a = clamp (_mm_sub_ps (middle, _mm_mul_ps (_mm_mul_ps (curve, phase), phase)), lower, upper);

            // Grouped so that the wait from one sample's last stage to the next
            // sample's is one multiply and one add per step: the feedback gain
            // is taken into the low-pass's two terms, and each stage takes its
            // input's share last.
            const __m128 lowpass = _mm_add_ps (_mm_mul_ps (y4, lowpassKeep), _mm_mul_ps (lowpassAmount, lowpassed));
            const __m128 x = _mm_add_ps (_mm_add_ps (in, _mm_mul_ps (_mm_mul_ps (feedback, lowpassAmount), lowpassed)),
                                         _mm_mul_ps (_mm_mul_ps (feedback, lowpassKeep), y4));
            lowpassed = lowpass;

            __m128 previousInput = chain;
            __m128 input = x;
            chain = x;

            for (auto& stage : stages)
            {
                const __m128 y = _mm_sub_ps (_mm_add_ps (previousInput, _mm_mul_ps (a, stage)), _mm_mul_ps (a, input));
                previousInput = stage;
                stage = y;
                input = y;
            }
        }

        alignas (16) float values[4];
        _mm_store_ps (values, smoothed);
        stereoSmoothed = values[0];
        feedbackSmoothed = values[1];
        lowpassSmoothed = values[2];
        drySmoothed = values[3];
        wetSmoothed = _mm_cvtss_f32 (wet);
        lfoPhase = phaseLeft;
        unpair (chain, chainInput);
        unpair (lowpassed, lowpassState);
        for (int s = 0; s < 4; ++s)
            unpair (stages[s], stageOutput[s]);
    });
}
