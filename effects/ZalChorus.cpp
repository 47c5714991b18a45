/*
 * Delays each channel by a swept, fractional number of samples and blends the result with the
 * input. Parameter values become targets, and process() moves smoothed copies towards them sample
 * by sample, so a changed setting glides in. prepare() must run first, since the delays in
 * samples, the smoothing coefficients and the line's length come from the sample rate; until then
 * process() writes silence. Within a segment the work goes four samples at a time, with a
 * one-sample step for leftovers and for delays too close to the line's length. Both paths share
 * the line, the write position, the LFO phase and the smoothed values.
 */
#include "effects/ZalChorus.h"

#include "effects/FourSampleLines.h"
#include "engine/SongPhase.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

#include <emmintrin.h>

namespace
{
    // The rows stand in the order of the case numbers in applyParameter(), so moving one means
    // moving the other.
    constexpr ParameterInfo chorusParameters[ZalChorus::numParameters] = {
        { "Bypass", "Bypass", "",   1, 0.0f,  1.0f,  0.0f,  1.0f },
        { "Rate",   "Rate",   "Hz", 0, 0.02f, 10.0f, 1.0f,  0.02f },
        { "Depth",  "Depth",  "",   0, 0.0f,  10.0f, 7.0f,  0.1f },
        { "Mix",    "Mix",    "",   0, 0.0f,  10.0f, 10.0f, 0.1f },
    };

    // Squaring from 2 gives 256 up to 25.4 kHz and 65536 beyond: always longer
    // than the deepest sweep of 10 ms.
    int lineLengthFor (double sampleRate)
    {
        // The 2 leaves room for the second sample that interpolation reads, one further back than
        // the whole delay.
        const auto needed = 2 + (long long) (0.01 * sampleRate);
        long long length = 2;
        // Squaring keeps the length a power of two, which the wrap-around mask in process() relies
        // on. At 48 kHz needed is 482, so the length goes 2, 4, 16, 256, 65536.
        while (length <= needed)
            length *= length;
        return (int) length;
    }
}

ZalChorus::ZalChorus() : KdfxEffect (chorusParameters)
{
    name = "ZAL Chorus";

    // The line for the usual rates is taken and touched now, while the
    // instance is made: a host's activation then only clears it.
    length = lineLengthFor (48000.0);
    line = std::make_unique<float[]> ((size_t) (2 * length));

    applyDefaults();
}

ZalChorus::~ZalChorus() = default;

void ZalChorus::applyParameter (int index, float value) noexcept
{
    // Depth 0 to 10 becomes 0 to maximumDepth in samples. Mix 0 to 10 becomes a wet share of 0 to
    // 0.5, so the top setting is an equal blend of dry and delayed sound, not delayed sound alone.
    switch (index)
    {
        case 0: bypassTarget = value >= 0.5f ? 1.0f : 0.0f; break;
        case 1: setRate (value); break;
        case 2: depthTarget = value * 0.1f * maximumDepth; break;
        case 3: mixTarget = value * 0.05f; break;
        default: break;
    }
}

void ZalChorus::setRate (float rate) noexcept
{
    // One LFO cycle spans 2, from -1 to 1, hence the factor of 2: at 1 Hz and 48 kHz the phase
    // takes 48000 steps to come round.
    lfoIncrement = (float) (2.0 * (double) rate / sampleRate);
}

void ZalChorus::prepare (double newSampleRate)
{
    // The rate and the depth's range are set before reset(), because applyParameter() computes the
    // LFO increment and the depth target from them. Targets worked out at an earlier rate would
    // not fit the new one.
    sampleRate = zal::usableSampleRate (newSampleRate);
    baseDelay = (float) (0.0016 * sampleRate);
    maximumDepth = (float) (0.0084 * sampleRate);

    if (const int newLength = lineLengthFor (sampleRate); newLength != length)
    {
        length = newLength;
        line = std::make_unique<float[]> ((size_t) (2 * length));
    }
    prepared = true;
    writePosition = 0;

    const float coefficient = smoothingCoefficient (0.01f);
    bypassCoefficient = coefficient;
    depthCoefficient = coefficient;
    mixCoefficient = coefficient;

    reset();
}

void ZalChorus::reset()
{
    // With bypass at 1 and mix at 0 the output formula gives the plain input, so from these values
    // the effect fades in rather than jumps. The write position may stay where it is, as the line
    // is all zeros.
    bypassSmoothed = 1.0f;
    mixSmoothed = 0.0f;
    depthSmoothed = 1.0f;
    lfoPhase = 0.0f;
    clearTail();

    resetToStoredValues();
}

void ZalChorus::clearTail()
{
    if (line != nullptr)
        std::fill (line.get(), line.get() + 2 * length, 0.0f);
}

void ZalChorus::takeUpSongPosition (int64_t songSample) noexcept
{
    // The smoothed values jump straight to their targets here, with no glide, and the phase is
    // computed from the song position instead of being carried on.
    bypassSmoothed = bypassTargetFor (bypassTarget);
    depthSmoothed = depthTarget;
    mixSmoothed = mixTarget;
    lfoPhase = songPhaseOnGrid (lfoIncrement, songSample);
}

void ZalChorus::process (const float* const* inputs, float* const* outputs, int numSamples)
{
    if (! prepared)
    {
        writeSilence (outputs, numSamples);
        return;
    }

    juce::ScopedNoDenormals noDenormals;

    // Works as a wrap only because length is a power of two. With 256, a read 10 behind position 3
    // gives -7 & 255 = 249.
    const int mask = length - 1;
    float* const halves[2] = { line.get(), line.get() + length };

    // The running state is copied into locals for each segment: the output
    // stores could otherwise alias it and force every value through memory.
    const auto placeLfo = [this] (int64_t songSample) { lfoPhase = songPhase (lfoIncrement, songSample); };
    forEachSegmentOnTheSong (outputs, numSamples, placeLfo, [&] (int start, int end)
    {
        const float bypassGoal = bypassTargetFor (bypassTarget);
        const float depthGoal = depthTarget, mixGoal = mixTarget;
        const float bypassRate = bypassCoefficient, depthRate = depthCoefficient, mixRate = mixCoefficient;
        const float increment = lfoIncrement, base = baseDelay;

        float bypass = bypassSmoothed, depth = depthSmoothed, mix = mixSmoothed, phase = lfoPhase;
        int write = writePosition;

        const auto step = [&] (int i)
        {
            phase += increment;
            // One subtraction is enough, since the increment stays far below 2. The absolute value
            // then turns the rising phase into a triangle from 1 down to 0 and back.
            if (phase >= 1.0f)
                phase -= 2.0f;
            const float sweep = std::abs (phase);

            // Both inputs are copied before any output is stored, so the outputs may share the
            // inputs' buffers.
            const float in[2] = { inputs[0][i], inputs[1][i] };
            halves[0][write] = in[0];
            halves[1][write] = in[1];

            // At 48 kHz with Depth 7, depth is 282.24 and base 76.8 samples. A sweep of 0.25 gives
            // 147.36 on the left and 288.48 on the right; the left then blends 0.64 of the sample
            // 147 back with 0.36 of the one 148 back.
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
        };

        // Four samples at a time, one lane per sample, with the same
        // arithmetic per value as step(): the LFO and the smoothing still go
        // sample by sample, the reads and the mix share vectors. The four
        // inputs go into the line first, which step() would read no
        // differently unless a read reached round the line to them.
        const __m128 goalShares = _mm_setr_ps ((1.0f - bypassRate) * bypassGoal, (1.0f - depthRate) * depthGoal, (1.0f - mixRate) * mixGoal, 0.0f);
        const __m128 rates = _mm_setr_ps (bypassRate, depthRate, mixRate, 0.0f);
        const __m128 one = _mm_set1_ps (1.0f), bases = _mm_set1_ps (base);
        const __m128 magnitude = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
        // The first of four samples also reads whole + 1 back, while the three places after it
        // already hold newer inputs. At whole = length - 5 that read lands on write + 4, just
        // clear of them; one more would hit write + 3. In a line of 256 the limit is 251.
        const __m128i longest = _mm_set1_epi32 (length - 5);
        float* const lineLeft = halves[0];
        float* const lineRight = halves[1];

        // The smoothed values stay in a vector while the four-sample steps run.
        __m128 smoothed = _mm_setr_ps (bypass, depth, mix, 0.0f);
        const auto takeSmoothed = [&]
        {
            alignas (16) float values[4];
            _mm_store_ps (values, smoothed);
            bypass = values[0];
            depth = values[1];
            mix = values[2];
        };

        // Settled (one more step gives the same bits) the smoothing stays where
        // it is, and its chain of steps need not run.
        const __m128 nextStep = _mm_add_ps (goalShares, _mm_mul_ps (rates, smoothed));
        // The fourth lane is zero throughout and so compares equal, which lets the test ask for
        // all four bits. The goals are fixed for the segment, so one test covers it.
        const bool settled = _mm_movemask_ps (_mm_castsi128_ps (_mm_cmpeq_epi32 (_mm_castps_si128 (nextStep), _mm_castps_si128 (smoothed)))) == 15;

        int i = start;
        for (; i + 4 <= end; i += 4)
        {
            // Built in registers: a vector load of four scalar stores would
            // wait for them to reach the cache.
            float p = phase;
            const auto advance = [&p, increment]
            {
                p += increment;
                if (p >= 1.0f)
                    p -= 2.0f;
                return p;
            };
            const float p0 = advance(), p1 = advance(), p2 = advance(), p3 = advance();

            __m128 settings[4];
            __m128 ahead = smoothed;
            if (settled)
                for (auto& s : settings)
                    s = ahead;
            else
                for (auto& s : settings)
                {
                    // Each sample takes the value from before its own smoothing step, as step()
                    // does by smoothing last.
                    s = ahead;
                    ahead = _mm_add_ps (goalShares, _mm_mul_ps (rates, ahead));
                }
            __m128 bypasses = settings[0], depths = settings[1], mixes = settings[2], unused = settings[3];
            // Turns four vectors of one sample's settings into one vector per setting, with a lane
            // per sample.
            _MM_TRANSPOSE4_PS (bypasses, depths, mixes, unused);
            (void) unused;

            const __m128 sweep = _mm_and_ps (_mm_setr_ps (p0, p1, p2, p3), magnitude);
            const __m128 delayLeft = _mm_add_ps (_mm_mul_ps (sweep, depths), bases);
            const __m128 delayRight = _mm_add_ps (_mm_mul_ps (_mm_sub_ps (one, sweep), depths), bases);
            const __m128i wholeLeft = _mm_cvttps_epi32 (delayLeft), wholeRight = _mm_cvttps_epi32 (delayRight);

            const __m128i tooLong = _mm_or_si128 (_mm_cmpgt_epi32 (wholeLeft, longest), _mm_cmpgt_epi32 (wholeRight, longest));
            if (_mm_movemask_ps (_mm_castsi128_ps (tooLong)) != 0)
            {
                // step() works on the scalar locals, so the vector is unpacked before it and
                // rebuilt after. The phase has not been moved yet, so step() advances it from the
                // right place.
                takeSmoothed();
                for (int s = 0; s < 4; ++s)
                    step (i + s);
                smoothed = _mm_setr_ps (bypass, depth, mix, 0.0f);
                continue;
            }

            // Loaded before the stores below, which keeps processing in place correct.
            const __m128 left = _mm_loadu_ps (inputs[0] + i), right = _mm_loadu_ps (inputs[1] + i);
            four_sample_lines::write (lineLeft, mask, write, left);
            four_sample_lines::write (lineRight, mask, write, right);

            const auto read = [&] (const float* half, __m128 delay, __m128i whole)
            {
                const float* const lines[1] = { half };
                __m128 delayed[1];
                four_sample_lines::read (lines, delayed, mask, write, whole, _mm_sub_ps (delay, _mm_cvtepi32_ps (whole)));
                return delayed[0];
            };
            const __m128 delayedLeft = read (lineLeft, delayLeft, wholeLeft);
            const __m128 delayedRight = read (lineRight, delayRight, wholeRight);

            const __m128 dryShare = _mm_sub_ps (one, mixes), wetShare = _mm_sub_ps (one, bypasses);
            const __m128 mixedLeft = _mm_add_ps (_mm_mul_ps (delayedLeft, mixes), _mm_mul_ps (left, dryShare));
            const __m128 mixedRight = _mm_add_ps (_mm_mul_ps (delayedRight, mixes), _mm_mul_ps (right, dryShare));
            _mm_storeu_ps (outputs[0] + i, _mm_add_ps (_mm_mul_ps (wetShare, mixedLeft), _mm_mul_ps (bypasses, left)));
            _mm_storeu_ps (outputs[1] + i, _mm_add_ps (_mm_mul_ps (wetShare, mixedRight), _mm_mul_ps (bypasses, right)));

            // Moved only after both reads, which count their delays back from the first of the
            // four positions.
            write = (write + 4) & mask;
            phase = p;
            smoothed = ahead;
        }

        // The leftover samples, three at most, go through step(), which needs the scalars up to
        // date.
        takeSmoothed();
        for (; i < end; ++i)
            step (i);

        bypassSmoothed = bypass;
        depthSmoothed = depth;
        mixSmoothed = mix;
        lfoPhase = phase;
        writePosition = write;
    });
}
