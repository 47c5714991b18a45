/*
 * Turns a stereo signal into reverberation in place: the summed input feeds eight parallel combs
 * per side, each side's comb sum passes through four all-passes in series, and the two results are
 * mixed with the dry signal. Settings reach the audio through ramps that are written out per
 * sample before the combs run. The work goes in blocks through shared scratch arrays, so the
 * stages of a block must run in order. The comb and all-pass loops have vector forms chosen by
 * what the processor supports, and these keep the order of the scalar arithmetic so that rounding
 * agrees.
 */
#include "effects/ReverbTank.h"

#include <algorithm>
#include <cmath>

#include <immintrin.h>

namespace
{
// Pulls a value that decays towards zero out of the denormal range the way
// the reference network does (add and take away a tenth; it also rounds).
inline float undenormalise(float x)
{
    // Near 0.1 a float moves in steps of about 7.5e-9, so anything smaller than half of that is
    // lost in the sum and comes back as exactly 0. This needs strict float arithmetic: under
    // fast-math rules the pair may be folded away.
    x += 0.1f;
    x -= 0.1f;
    return x;
}
}

void ReverbTank::Line::setSize(int newSize)
{
    // A length of at least 1 keeps the index inside the buffer even when a very low rate scales
    // the tuning down to 0.
    newSize = std::max(newSize, 1);
    if (newSize != size)
    {
        index = 0;
        buffer.assign(static_cast<size_t>(newSize), 0.0f);
        size = newSize;
    }
    // Runs for an unchanged size too, so setSize leaves silence either way. The index may then
    // stay where it was, since in an empty line every position is alike.
    clear();
}

void ReverbTank::Line::clear() { std::fill(buffer.begin(), buffer.end(), 0.0f); }

ReverbTank::ReverbTank()
{
    // The settings come before the rate because setSampleRate puts each ramp on its target, so the
    // first block plays the defaults without a fade.
    setParameters(Parameters());
    // Sized for 48 kHz first: the lines keep that room, so a host activating
    // at either usual rate takes no new memory.
    setSampleRate(48000.0);
    setSampleRate(44100.0);
}

void ReverbTank::setParameters(const Parameters& p)
{
    const float wet = p.wetLevel * 3.0f;
    dryGain.setTargetValue(p.dryLevel * 2.0f);
    // Width shares the wet level between a side's own output and the other side's. Width 1 gives
    // wet and 0, full separation; width 0.5 gives 0.75 and 0.25 of wet; width 0 gives half each,
    // so both sides carry the same reverberation.
    wetGain1.setTargetValue(0.5f * wet * (1.0f + p.width));
    wetGain2.setTargetValue(0.5f * wet * (1.0f - p.width));
    // The input gain has no ramp: freezing shuts new input out from the next block on, while the
    // levels above glide.
    gain = p.freezeMode >= 0.5f ? 0.0f : 0.015f;
    // Must be stored before updateDamping, which reads the room size, damping and freeze from
    // here.
    parameters = p;
    updateDamping();
}

void ReverbTank::updateDamping()
{
    if (parameters.freezeMode >= 0.5f)
    {
        // With no damping and a feedback of 1 the combs pass their contents round without loss, so
        // the tail is held. Otherwise the feedback stays below 1 for room sizes up to 1: a room
        // size of 0.5 gives 0.84.
        damping.setTargetValue(0.0f);
        feedback.setTargetValue(1.0f);
    }
    else
    {
        damping.setTargetValue(parameters.damping * 0.4f);
        feedback.setTargetValue(parameters.roomSize * 0.28f + 0.7f);
    }
}

void ReverbTank::setSampleRate(double sampleRate)
{
    static constexpr short combTunings[numCombs] = { 1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617 }; // at 44100 Hz
    static constexpr short allPassTunings[numAllPasses] = { 556, 441, 341, 225 };
    constexpr int stereoSpread = 23;
    const int rate = static_cast<int>(sampleRate);
    for (int i = 0; i < numCombs; ++i)
    {
        // Integer arithmetic, rounding down: at 48000 Hz the first comb gets 48000 * 1116 / 44100
        // = 1214 samples and its right-hand partner, 23 longer before scaling, gets 1239. The
        // product fits an int for rates up to about 1.3 MHz.
        comb[0][i].setSize((rate * combTunings[i]) / 44100);
        comb[1][i].setSize((rate * (combTunings[i] + stereoSpread)) / 44100);
        combLast[0][i] = combLast[1][i] = 0.0f;
    }
    for (int i = 0; i < numAllPasses; ++i)
    {
        allPass[0][i].setSize((rate * allPassTunings[i]) / 44100);
        allPass[1][i].setSize((rate * (allPassTunings[i] + stereoSpread)) / 44100);
    }
    // Ten milliseconds a ramp, 441 steps at 44100 Hz. The reset also ends any ramp under way,
    // since its step was worked out for the old rate.
    for (Ramp* value : { &damping, &feedback, &dryGain, &wetGain1, &wetGain2 })
        value->reset(sampleRate, 0.01);
}

void ReverbTank::reset()
{
    // Silences the tail only. Line positions and ramps stay as they are; reachSettings finishes
    // the ramps.
    for (int side = 0; side < 2; ++side)
    {
        for (int i = 0; i < numCombs; ++i)
        {
            comb[side][i].clear();
            combLast[side][i] = 0.0f;
        }
        for (auto& line : allPass[side])
            line.clear();
    }
}

void ReverbTank::reachSettings() noexcept
{
    for (Ramp* value : { &damping, &feedback, &dryGain, &wetGain1, &wetGain2 })
        value->reachTarget();
}

void ReverbTank::processStereo(float* left, float* right, int numSamples) noexcept
{
    // The scratch arrays are filled for one block at a time, so longer calls are cut up; the last
    // piece may be shorter.
    for (int done = 0; done < numSamples; done += blockSize)
        processBlock(left + done, right + done, std::min(blockSize, numSamples - done));
}

template <int N>
void ReverbTank::Ramp::fillTogether(Ramp* const (&ramps)[N], float* const (&values)[N], int numSamples) noexcept
{
    // A ramp with countdown c steps for c - 1 more samples, then holds its
    // target. Up to the first ramp's end every ramp goes side by side without
    // a test: one that already holds its target adds -0, which leaves every
    // value (either zero too) as it is.
    float value[N], step[N];
    int steps[N];
    int together = numSamples;
    for (int r = 0; r < N; ++r)
    {
        // The last step of a countdown is not added but replaced by the target itself, so rounding
        // errors cannot remain. With countdown 4 and 8 samples, three are stepped and the other
        // five hold the target; with countdown 10 and 4 samples, all four are stepped and 6
        // remain.
        steps[r] = std::min(numSamples, std::max(ramps[r]->countdown - 1, 0));
        value[r] = steps[r] > 0 ? ramps[r]->current : ramps[r]->target;
        step[r] = steps[r] > 0 ? ramps[r]->step : -0.0f;
        // Only moving ramps shorten the shared stretch; if none moves, it covers the whole block.
        if (steps[r] > 0)
            together = std::min(together, steps[r]);
    }

    for (int n = 0; n < together; ++n)
        for (int r = 0; r < N; ++r)
        {
            value[r] += step[r];
            values[r][n] = value[r];
        }

    // What the shared stretch left over: each ramp takes its remaining steps, then holds.
    for (int r = 0; r < N; ++r)
    {
        Ramp& ramp = *ramps[r];
        float* const out = values[r];
        float v = value[r];
        for (int n = together; n < steps[r]; ++n)
        {
            v += step[r];
            out[n] = v;
        }
        if (steps[r] < numSamples)
        {
            // Starts after whatever is already written: a ramp that was holding has 0 steps, but
            // the shared loop has filled its first samples.
            std::fill(out + std::max(steps[r], together), out + numSamples, ramp.target);
            ramp.current = ramp.target;
            ramp.countdown = 0;
        }
        else
        {
            ramp.current = v;
            ramp.countdown -= numSamples;
        }
    }
}

void ReverbTank::processBlock(float* left, float* right, int numSamples) noexcept
{
    // The input is mixed down first because left and right are overwritten at the end. The scratch
    // arrays must be 16-byte aligned for the aligned loads and stores, while the caller's buffers
    // may start anywhere.
    const __m128 inputGain = _mm_set1_ps(gain);
    int n = 0;
    for (; n + 4 <= numSamples; n += 4)
        _mm_store_ps(block.input + n, _mm_mul_ps(_mm_add_ps(_mm_loadu_ps(left + n), _mm_loadu_ps(right + n)), inputGain));
    for (; n < numSamples; ++n)
        block.input[n] = (left[n] + right[n]) * gain;

    Ramp::fillTogether({ &damping, &feedback, &dryGain, &wetGain1, &wetGain2 },
                       { block.damp, block.feedback, block.dry, block.wet1, block.wet2 }, numSamples);
    for (n = 0; n < numSamples; ++n)
        block.keep[n] = 1.0f - block.damp[n];

    // The combs leave their sums in block.sum, and each all-pass run then replaces its side's sums
    // with the finished wet signal.
    runCombs(numSamples);
    runAllPasses(0, numSamples);
    runAllPasses(1, numSamples);

    const float* out0 = block.sum[0];
    const float* out1 = block.sum[1];
    n = 0;
    for (; n + 4 <= numSamples; n += 4)
    {
        const __m128 o0 = _mm_load_ps(out0 + n), o1 = _mm_load_ps(out1 + n);
        const __m128 dry = _mm_load_ps(block.dry + n);
        const __m128 wet1 = _mm_load_ps(block.wet1 + n), wet2 = _mm_load_ps(block.wet2 + n);
        const __m128 l = _mm_loadu_ps(left + n), r = _mm_loadu_ps(right + n);
        _mm_storeu_ps(left + n, _mm_add_ps(_mm_add_ps(_mm_mul_ps(o0, wet1), _mm_mul_ps(o1, wet2)), _mm_mul_ps(l, dry)));
        _mm_storeu_ps(right + n, _mm_add_ps(_mm_add_ps(_mm_mul_ps(o1, wet1), _mm_mul_ps(o0, wet2)), _mm_mul_ps(r, dry)));
    }
    for (; n < numSamples; ++n)
    {
        const float dry = block.dry[n], wet1 = block.wet1[n], wet2 = block.wet2[n];
        // Same order of operations as the vector loop, so a sample's result does not depend on
        // which loop reaches it.
        left[n] = out0[n] * wet1 + out1[n] * wet2 + left[n] * dry;
        right[n] = out1[n] * wet1 + out0[n] * wet2 + right[n] * dry;
    }
}

void ReverbTank::Ramp::reset(double sampleRate, double seconds) noexcept
{
    // Whole steps only; a count of 0 makes later changes take effect at once.
    stepsToTarget = (int) std::floor(seconds * sampleRate);
    current = target;
    countdown = 0;
}

void ReverbTank::Ramp::setTargetValue(float newValue) noexcept
{
    // Setting the same target again must not restart the countdown, or repeated calls would
    // stretch the ramp.
    if (newValue == target)
        return;

    if (stepsToTarget <= 0)
    {
        current = target = newValue;
        countdown = 0;
        return;
    }

    target = newValue;
    countdown = stepsToTarget;
    // Starts from the value reached so far, so a change in the middle of a ramp bends it without a
    // jump. From 0 to 1 in 441 steps adds about 0.00227 a sample.
    step = (target - current) / (float) countdown;
}

namespace
{
inline __m128 undenormalise(__m128 x)
{
    // Adds and subtracts in the same order as the scalar form, so each lane rounds exactly as a
    // single sample would.
    const __m128 tenth = _mm_set1_ps(0.1f);
    return _mm_sub_ps(_mm_add_ps(x, tenth), tenth);
}
}

ReverbTank::CombLines::CombLines(Line (&comb)[2][numCombs]) noexcept
{
    for (int side = 0; side < 2; ++side)
        for (int j = 0; j < numCombs; ++j)
        {
            Line& line = comb[side][j];
            // Flattens both sides into one row, left combs at 0 to 7 and right ones at 8 to 15.
            // The indices are copies: they move on here, and the lines see them only after
            // storeIndices.
            at[side * numCombs + j] = line.buffer.data();
            sizes[side * numCombs + j] = line.size;
            indices[side * numCombs + j] = line.index;
        }
}

int ReverbTank::CombLines::nextRun(int n, int numSamples, float** slots) const noexcept
{
    // The longest stretch in which no line reaches its end, so plain pointers suffice. A line of
    // 1116 at index 1110 limits it to 6. Indices stay below their sizes, so the run is at least 1
    // and the callers' loops move forward.
    int run = numSamples - n;
    for (int c = 0; c < count; ++c)
    {
        run = std::min(run, sizes[c] - indices[c]);
        slots[c] = at[c] + indices[c];
    }
    return run;
}

void ReverbTank::CombLines::takeOut(int k, float** slots, float (*wrapped)[4]) const noexcept
{
    for (int c = 0; c < count; ++c)
    {
        const int index = indices[c] + k;
        // Lines with four samples still in a row are used directly; only those that wrap are
        // copied. With size 1116 and position 1114, the copy holds samples 1114, 1115, 0 and 1.
        if (index + 4 <= sizes[c])
        {
            slots[c] = at[c] + index;
            continue;
        }
        for (int j = 0; j < 4; ++j)
            wrapped[c][j] = at[c][index + j < sizes[c] ? index + j : index + j - sizes[c]];
        slots[c] = wrapped[c];
    }
}

void ReverbTank::CombLines::giveBack(int k, const float (*wrapped)[4]) const noexcept
{
    for (int c = 0; c < count; ++c)
    {
        const int index = indices[c] + k;
        // Must be the same test as in takeOut: lines that pass it were written in place, and their
        // part of wrapped was never filled.
        if (index + 4 <= sizes[c])
            continue;
        for (int j = 0; j < 4; ++j)
            at[c][index + j < sizes[c] ? index + j : index + j - sizes[c]] = wrapped[c][j];
    }
}

bool ReverbTank::CombLines::place(Step& step, float* const* slots, int n, int k, int run, int numSamples) const noexcept
{
    if (k + 4 <= run)
    {
        step.base = slots;
        step.offset = k;
        return true;
    }
    // Four samples no longer fit in the run. Either the run is used up, or the block has fewer
    // than four left, which go one by one; otherwise a step may cross the line ends. With a run of
    // 6 in a block of 64, k = 0 is direct and k = 4 crosses.
    if (k == run || n + k + 4 > numSamples)
        return false;
    step.crossing = true;
    takeOut(k, step.crossingSlots, step.wrapped);
    step.base = step.crossingSlots;
    step.offset = 0;
    return true;
}

void ReverbTank::CombLines::advance(int k) noexcept
{
    for (int c = 0; c < count; ++c)
    {
        indices[c] += k;
        // A crossing step can carry an index up to three samples past the end, so the excess is
        // kept as the new position.
        if (indices[c] >= sizes[c])
            indices[c] -= sizes[c];
    }
}

void ReverbTank::CombLines::storeIndices(Line (&comb)[2][numCombs]) const noexcept
{
    for (int side = 0; side < 2; ++side)
        for (int j = 0; j < numCombs; ++j)
            comb[side][j].index = indices[side * numCombs + j];
}

// The samples left over after the four-at-a-time steps, one comb at a time.
void ReverbTank::combsOneByOne(float* const* slots, int n, int k, int run, float* state) noexcept
{
    for (; k < run; ++k)
    {
        const int i = n + k;
        const float keep = block.keep[i], damp = block.damp[i];
        const float input = block.input[i], feedbackLevel = block.feedback[i];
        for (int side = 0; side < 2; ++side)
        {
            float sum = 0.0f;
            for (int j = 0; j < numCombs; ++j)
            {
                const int c = side * numCombs + j;
                float* slot = slots[c] + k;
                // The slot holds what was written one line length ago, so it must be read before
                // it is overwritten. The sum takes this raw output; the damping acts only on what
                // is fed back.
                const float output = *slot;
                // A one-pole low-pass. With output 0.5, keep 0.8, state 0.1 and damp 0.2 the value
                // is 0.42; with feedback 0.84 and input 0.01 the slot then gets 0.3628.
                const float value = undenormalise(output * keep + state[c] * damp);
                state[c] = value;
                *slot = undenormalise(input + value * feedbackLevel);
                sum += output;
            }
            block.sum[side][i] = sum;
        }
    }
}

// The sixteen combs (eight per side) are independent: four at a time share a
// vector, lane j holding comb j. Four samples are read from each line, turned
// so that each vector holds one sample of four combs, stepped through the
// combs' recursion in order, and turned back to be written. The sums over each
// side's combs are added in the combs' order, one lane per sample.
void ReverbTank::runCombsNarrow(int numSamples) noexcept
{
    constexpr int numLines = CombLines::count;
    CombLines cursor(comb);

    float* const lasts = &combLast[0][0];
    // Each comb's low-pass state stays in registers for the whole block. The aligned loads need
    // combLast on a 16-byte boundary.
    __m128 last[4] = { _mm_load_ps(lasts), _mm_load_ps(lasts + 4), _mm_load_ps(lasts + 8), _mm_load_ps(lasts + 12) };

    for (int n = 0; n < numSamples;)
    {
        float* slots[numLines];
        const int run = cursor.nextRun(n, numSamples, slots);

        int k = 0;
        CombLines::Step step;
        // All four samples are read before any is written back, which is right only while each
        // line is at least four samples long.
        while (cursor.place(step, slots, n, k, run, numSamples))
        {
            float* const* const base = step.base;
            const int offset = step.offset;
            const int i = n + k;
            __m128 sums[2] = { _mm_setzero_ps(), _mm_setzero_ps() };
            __m128 r[4][4];
            for (int g = 0; g < 4; ++g)
            {
                __m128* v = r[g];
                for (int c = 0; c < 4; ++c)
                {
                    v[c] = _mm_loadu_ps(base[4 * g + c] + offset);
                    // Summed before the turn, while a vector still holds four successive samples
                    // of one comb. Groups 0 and 1 belong to the left side, 2 and 3 to the right.
                    sums[g / 2] = _mm_add_ps(sums[g / 2], v[c]);
                }
                _MM_TRANSPOSE4_PS(v[0], v[1], v[2], v[3]);
            }
            // Samples must go in order, since each one's low-pass state feeds the next; only the
            // combs are independent.
            for (int s = 0; s < 4; ++s)
            {
                const __m128 keep = _mm_set1_ps(block.keep[i + s]);
                const __m128 damp = _mm_set1_ps(block.damp[i + s]);
                const __m128 input = _mm_set1_ps(block.input[i + s]);
                const __m128 feedbackLevel = _mm_set1_ps(block.feedback[i + s]);
                for (int g = 0; g < 4; ++g)
                {
                    last[g] = undenormalise(_mm_add_ps(_mm_mul_ps(r[g][s], keep), _mm_mul_ps(last[g], damp)));
                    r[g][s] = undenormalise(_mm_add_ps(input, _mm_mul_ps(last[g], feedbackLevel)));
                }
            }
            for (int g = 0; g < 4; ++g)
            {
                __m128* v = r[g];
                _MM_TRANSPOSE4_PS(v[0], v[1], v[2], v[3]);
                for (int c = 0; c < 4; ++c)
                    _mm_storeu_ps(base[4 * g + c] + offset, v[c]);
            }
            // Stored unaligned because i need not be a multiple of four once a run has ended at an
            // odd place.
            _mm_storeu_ps(block.sum[0] + i, sums[0]);
            _mm_storeu_ps(block.sum[1] + i, sums[1]);
            k += 4;
            if (step.crossing)
            {
                // k has already moved on, so k - 4 is where this step began. The loop must end
                // here: some lines have wrapped, and the slot pointers no longer hold.
                cursor.giveBack(k - 4, step.wrapped);
                break;
            }
        }

        // Reached with samples left only when the block has fewer than four to go. The states go
        // through memory and back so that the scalar loop continues the same recursion.
        if (! step.crossing && k < run)
        {
            alignas(16) float state[numLines];
            for (int g = 0; g < 4; ++g)
                _mm_store_ps(state + 4 * g, last[g]);
            combsOneByOne(slots, n, k, run, state);
            for (int g = 0; g < 4; ++g)
                last[g] = _mm_load_ps(state + 4 * g);
        }

        // A crossing step has gone beyond the run, so its k stands: a run of 6 advances by 8.
        if (! step.crossing)
            k = run;
        cursor.advance(k);
        n += k;
    }

    for (int g = 0; g < 4; ++g)
        _mm_store_ps(lasts + 4 * g, last[g]);
    cursor.storeIndices(comb);
}

// The same steps eight combs to a vector where the processor has 256-bit
// vectors: the low half holds four combs of a side, the high half the side's
// other four, and the turns stay within each half. The sums take each half's
// combs in the same order as above.
__attribute__((target("avx"))) void ReverbTank::runCombsWide(int numSamples) noexcept
{
    constexpr int numLines = CombLines::count;
    CombLines cursor(comb);

    float* const lasts = &combLast[0][0];
    // The intrinsic takes the high half first: combs 0 to 3 of a side land in the low lanes, 4 to
    // 7 in the high ones.
    __m256 last[2] = { _mm256_loadu2_m128(lasts + 4, lasts), _mm256_loadu2_m128(lasts + 12, lasts + 8) };

    for (int n = 0; n < numSamples;)
    {
        float* slots[numLines];
        const int run = cursor.nextRun(n, numSamples, slots);

        int k = 0;
        CombLines::Step step;
        while (cursor.place(step, slots, n, k, run, numSamples))
        {
            float* const* const base = step.base;
            const int offset = step.offset;
            const int i = n + k;
            __m256 r[2][4];
            for (int side = 0; side < 2; ++side)
            {
                __m256* v = r[side];
                float* const* const lines = base + side * numCombs;
                __m128 sum = _mm_setzero_ps();
                for (int c = 0; c < 4; ++c)
                {
                    v[c] = _mm256_loadu2_m128(lines[c + 4] + offset, lines[c] + offset);
                    sum = _mm_add_ps(sum, _mm256_castps256_ps128(v[c]));
                }
                // The high halves wait until all the low ones are added. Adding both together
                // would change the order of the additions, and so the rounding, against the narrow
                // form.
                for (int c = 0; c < 4; ++c)
                    sum = _mm_add_ps(sum, _mm256_extractf128_ps(v[c], 1));
                _mm_storeu_ps(block.sum[side] + i, sum);

                // A four-by-four transpose within each half: afterwards v[s] holds sample s of all
                // eight combs of the side.
                const __m256 t0 = _mm256_unpacklo_ps(v[0], v[1]), t1 = _mm256_unpacklo_ps(v[2], v[3]);
                const __m256 t2 = _mm256_unpackhi_ps(v[0], v[1]), t3 = _mm256_unpackhi_ps(v[2], v[3]);
                v[0] = _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(1, 0, 1, 0));
                v[1] = _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(3, 2, 3, 2));
                v[2] = _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(1, 0, 1, 0));
                v[3] = _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(3, 2, 3, 2));
            }
            const __m256 tenth = _mm256_set1_ps(0.1f);
            for (int s = 0; s < 4; ++s)
            {
                const __m256 keep = _mm256_broadcast_ss(block.keep + i + s);
                const __m256 damp = _mm256_broadcast_ss(block.damp + i + s);
                const __m256 input = _mm256_broadcast_ss(block.input + i + s);
                const __m256 feedbackLevel = _mm256_broadcast_ss(block.feedback + i + s);
                for (int side = 0; side < 2; ++side)
                {
                    const __m256 value = _mm256_add_ps(_mm256_mul_ps(r[side][s], keep), _mm256_mul_ps(last[side], damp));
                    last[side] = _mm256_sub_ps(_mm256_add_ps(value, tenth), tenth);
                    const __m256 fed = _mm256_add_ps(input, _mm256_mul_ps(last[side], feedbackLevel));
                    r[side][s] = _mm256_sub_ps(_mm256_add_ps(fed, tenth), tenth);
                }
            }
            for (int side = 0; side < 2; ++side)
            {
                __m256* v = r[side];
                float* const* const lines = base + side * numCombs;
                // The same transpose again restores one comb per half, four successive samples
                // each, ready to store.
                const __m256 t0 = _mm256_unpacklo_ps(v[0], v[1]), t1 = _mm256_unpacklo_ps(v[2], v[3]);
                const __m256 t2 = _mm256_unpackhi_ps(v[0], v[1]), t3 = _mm256_unpackhi_ps(v[2], v[3]);
                const __m256 w[4] = { _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(1, 0, 1, 0)), _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(3, 2, 3, 2)),
                                      _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(1, 0, 1, 0)), _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(3, 2, 3, 2)) };
                for (int c = 0; c < 4; ++c)
                    _mm256_storeu2_m128(lines[c + 4] + offset, lines[c] + offset, w[c]);
            }
            k += 4;
            if (step.crossing)
            {
                cursor.giveBack(k - 4, step.wrapped);
                break;
            }
        }

        if (! step.crossing && k < run)
        {
            alignas(32) float state[numLines];
            _mm256_storeu2_m128(state + 4, state, last[0]);
            _mm256_storeu2_m128(state + 12, state + 8, last[1]);
            combsOneByOne(slots, n, k, run, state);
            last[0] = _mm256_loadu2_m128(state + 4, state);
            last[1] = _mm256_loadu2_m128(state + 12, state + 8);
        }

        if (! step.crossing)
            k = run;
        cursor.advance(k);
        n += k;
    }

    _mm256_storeu2_m128(lasts + 4, lasts, last[0]);
    _mm256_storeu2_m128(lasts + 12, lasts + 8, last[1]);
    cursor.storeIndices(comb);
}

namespace
{
bool processorHasAvx()
{
    // Needed because this runs during static initialisation, possibly before the runtime has
    // filled in its processor data.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx");
}
}

// Decided once at program start and shared by all tanks.
bool ReverbTank::wideCombs = processorHasAvx();

void ReverbTank::runCombs(int numSamples) noexcept
{
    // The wide form holds AVX instructions and would stop the program on a processor without them,
    // so this test has to guard each call.
    if (wideCombs)
        runCombsWide(numSamples);
    else
        runCombsNarrow(numSamples);
}

// Eight samples at a time where the processor has AVX, the same arithmetic as
// below; returns how many samples it took.
__attribute__((target("avx"))) int ReverbTank::allPassWide(float* slots, float* x, int run) noexcept
{
    const __m256 half = _mm256_set1_ps(0.5f), tenth = _mm256_set1_ps(0.1f);
    int k = 0;
    // Leaves up to seven samples to the caller: a run of 23 returns 16, then one step of four and
    // three single samples finish it.
    for (; k + 8 <= run; k += 8)
    {
        const __m256 buffered = _mm256_loadu_ps(slots + k);
        const __m256 sum = _mm256_loadu_ps(x + k);
        _mm256_storeu_ps(slots + k, _mm256_sub_ps(_mm256_add_ps(_mm256_add_ps(sum, _mm256_mul_ps(buffered, half)), tenth), tenth));
        _mm256_storeu_ps(x + k, _mm256_sub_ps(buffered, sum));
    }
    return k;
}

// Each all-pass reads what it wrote a whole line earlier, so four samples in a
// row are independent: one lane per sample.
void ReverbTank::runAllPasses(int side, int numSamples) noexcept
{
    float* const sums = block.sum[side];
    const __m128 half = _mm_set1_ps(0.5f);

    // The lines are in series: each one rewrites the sums in place, and the next takes them as its
    // input.
    for (auto& line : allPass[side])
    {
        float* const buffer = line.buffer.data();
        int index = line.index;

        for (int n = 0; n < numSamples;)
        {
            // Stops at the line's end, so within a run each slot is visited once and no sample
            // depends on another of the same run.
            const int run = std::min(numSamples - n, line.size - index);
            float* const slots = buffer + index;
            float* const x = sums + n;

            int k = wideCombs ? allPassWide(slots, x, run) : 0;
            for (; k + 4 <= run; k += 4)
            {
                const __m128 buffered = _mm_loadu_ps(slots + k);
                const __m128 sum = _mm_loadu_ps(x + k);
                _mm_storeu_ps(slots + k, undenormalise(_mm_add_ps(sum, _mm_mul_ps(buffered, half))));
                _mm_storeu_ps(x + k, _mm_sub_ps(buffered, sum));
            }
            for (; k < run; ++k)
            {
                const float buffered = slots[k];
                // With 0.6 in the slot and 0.2 coming in, the slot gets 0.5 and the output is 0.4.
                // The slot is written first because x[k] is still the input here.
                slots[k] = undenormalise(x[k] + buffered * 0.5f);
                x[k] = buffered - x[k];
            }

            index += run;
            // A run never passes the end, so testing for equality is enough.
            if (index == line.size)
                index = 0;
            n += run;
        }

        line.index = index;
    }
}
