// The render: spans between events, the keep-alive grid and the
// control stage (vibrato, glide, pitch, modulation matrix, envelopes, LFOs).
#include "engine/ZalCore.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include <emmintrin.h>

namespace
{
// Flushes denormal results and inputs to zero for the render's duration.
class DenormalGuard
{
public:
    DenormalGuard() : saved(_mm_getcsr()) { _mm_setcsr(saved | 0x8040); }
    ~DenormalGuard() { _mm_setcsr(saved); }

private:
    unsigned saved;
};

// Both LFOs as lanes 0 and 1 of one vector; lanes 2 and 3 are dropped.
// Inlined: a call costs as much as half of the step. A start at a song
// position takes the same steps lane by lane (ZalCorePrepare.cpp).
[[gnu::always_inline]] inline void stepLfos(DspState& s)
{
    const __m128 one = _mm_set1_ps(1.0f);
    // Lanes 0 and 1 only, as the latest step stored them (a wide load of a
    // narrower store would wait for it to leave the store queue).
    const __m128 p = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(s.lfoPhase)));
    const __m128 saw = _mm_sub_ps(one, p);
    const __m128 triangle = _mm_andnot_ps(_mm_set1_ps(-0.0f), _mm_sub_ps(_mm_mul_ps(_mm_set1_ps(2.0f), p), one));
    const __m128 square = _mm_and_ps(_mm_cmplt_ps(p, _mm_set1_ps(0.5f)), one);
    const __m128 out = _mm_add_ps(_mm_add_ps(_mm_mul_ps(saw, _mm_load_ps(s.lfoSawWeight)),
                                             _mm_mul_ps(triangle, _mm_load_ps(s.lfoTriWeight))),
                                  _mm_mul_ps(square, _mm_load_ps(s.lfoSquareWeight)));
    _mm_storel_pi(reinterpret_cast<__m64*>(s.lfoOutput), out);
    _mm_storel_pi(reinterpret_cast<__m64*>(s.lfoPhase), _mm_add_ps(p, _mm_load_ps(s.lfoIncrement)));
    for (int l = 0; l < 2; ++l)
    {
        // The display reader clears these from another thread.
        std::atomic_ref<double> sum(s.lfoDisplaySum[l]);
        std::atomic_ref<int64_t> count(s.lfoDisplayCount[l]);
        sum.store(sum.load(std::memory_order_relaxed) + static_cast<double>(s.lfoOutput[l]), std::memory_order_relaxed);
        count.store(count.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        const float next = s.lfoPhase[l];
        if (next >= 1.0f)
            s.lfoPhase[l] = next - std::floor(next);
    }
}

// The four envelope generators as the lanes of one vector; each lane does
// the scalar form's operations in its order, so every bit is as one at a
// time would give. Only a stage that runs looks up its rate.
[[gnu::always_inline]] inline void stepEnvelopes(DspState& s)
{
    // Stages clamped to 0..4, all four at once.
    __m128i st = _mm_load_si128(reinterpret_cast<const __m128i*>(s.egStage));
    st = _mm_and_si128(st, _mm_cmpgt_epi32(st, _mm_setzero_si128()));
    const __m128i over = _mm_cmpgt_epi32(st, _mm_set1_epi32(4));
    st = _mm_or_si128(_mm_andnot_si128(over, st), _mm_and_si128(over, _mm_set1_epi32(4)));
    alignas(16) int stage[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(stage), st);
    float runs[4], curve[4], from[4], to[4];
    for (int k = 0; k < 4; ++k)
    {
        runs[k] = s.egStageRuns[stage[k]];
        curve[k] = *s.egStageCurve[stage[k]][k];
        from[k] = *s.egStageFrom[stage[k]][k];
        to[k] = *s.egStageTo[stage[k]][k];
    }
    const __m128 zero = _mm_setzero_ps();
    const __m128 runsV = _mm_setr_ps(runs[0], runs[1], runs[2], runs[3]);
    // A stage that does not run (sustain) has a zero rate: every entry of
    // the rate tables is finite, so the lookup times zero is zero.
    float rate[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
    for (unsigned running = static_cast<unsigned>(_mm_movemask_ps(_mm_cmpneq_ps(runsV, zero))); running != 0;
         running &= running - 1)
    {
        const int k = __builtin_ctz(running);
        float xi = (s.egStageTime[stage[k]][k] - s.modEgRate[k]) * 100.0f;
        xi = xi > 0.0f ? (xi < 100.0f ? xi : 100.0f) : 0.0f;
        const int i = static_cast<int>(xi);
        const float* T = s.egStageRateTable[stage[k]];
        rate[k] = (i >= 100 ? T[100] : T[i] + (T[i + 1] - T[i]) * (xi - static_cast<float>(i))) * runs[k];
    }
    const __m128 fromV = _mm_setr_ps(from[0], from[1], from[2], from[3]);
    const __m128 toV = _mm_setr_ps(to[0], to[1], to[2], to[3]);
    // An idle generator (segment 1, from and to 0, a finite curve) computes
    // its resting zero again, bit for bit.
    // max (x, 0) gives 0 for not-a-number and -0, as std::max (0, x) does.
    const __m128 segment =
        _mm_max_ps(_mm_sub_ps(_mm_load_ps(s.egSegment), _mm_setr_ps(rate[0], rate[1], rate[2], rate[3])), zero);
    const __m128 e4 = _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(segment, segment), segment), segment);
    const __m128 g = _mm_add_ps(segment, _mm_mul_ps(_mm_setr_ps(curve[0], curve[1], curve[2], curve[3]),
                                                    _mm_sub_ps(e4, segment)));
    _mm_store_ps(s.egSegment, segment);
    _mm_store_ps(s.egLevel, _mm_add_ps(toV, _mm_mul_ps(_mm_sub_ps(fromV, toV), g)));
    // A finished stage hands over to the next.
    for (unsigned ended = static_cast<unsigned>(_mm_movemask_ps(_mm_cmpeq_ps(segment, zero))); ended != 0;
         ended &= ended - 1)
    {
        const int k = __builtin_ctz(ended);
        s.egStage[k] = stage[k] < 4 ? stage[k] + 1 : 4;
        s.egSegment[k] = 1.0f;
    }
}
}

float ZalCore::getLfoDisplayValue(int lfo)
{
    if (lfo < 0 || lfo > 1)
        return 0.0f;
    std::atomic_ref<float> value(dspState->lfoDisplayValue[lfo]);
    double sum = 0.0;
    int64_t count = 0;
    takeLfoDisplaySum(lfo, sum, count);
    const float r = count > 0 ? static_cast<float>(sum / static_cast<double>(count)) : value.load(std::memory_order_relaxed);
    value.store(r, std::memory_order_relaxed);
    return r;
}

void ZalCore::takeLfoDisplaySum(int lfo, double& sum, int64_t& count)
{
    sum = 0.0;
    count = 0;
    if (lfo < 0 || lfo > 1)
        return;
    DspState& s = *dspState;
    std::atomic_ref<double> total(s.lfoDisplaySum[lfo]);
    std::atomic_ref<int64_t> samples(s.lfoDisplayCount[lfo]);
    count = samples.exchange(0, std::memory_order_relaxed);
    sum = total.exchange(0.0, std::memory_order_relaxed);
}

void ZalCore::renderEvents(unsigned limit)
{
    processNoteEvents(limit);
    processDataEvents(limit);
}

unsigned ZalCore::nextEventDue() const
{
    unsigned due = std::numeric_limits<unsigned>::max();
    for (const EventLane* lane : { &controlLane, &audioLane })
    {
        if (const NoteEvent* e = lane->notes.front())
            due = std::min(due, e->sampleOffset);
        if (const DataEvent* e = lane->data.front())
            due = std::min(due, e->sampleOffset);
    }
    return due;
}

void ZalCore::render(const float* const* inputs, float* const* outputs, int numSamples)
{
    beginAudioBlock();
    if (numSamples <= 0 || outputs == nullptr || outputs[0] == nullptr || outputs[1] == nullptr)
        return;
    DenormalGuard denormals;
    DspState& s = *dspState;

    const float* inLeft = inputs != nullptr && inputs[0] != nullptr ? inputs[0] : outputs[0];
    const float* inRight = inputs != nullptr && inputs[1] != nullptr ? inputs[1] : outputs[1];

    // Another thread may be applying a program before audio started: leave
    // the rings to it for this block rather than wait.
    int expected = 0;
    const bool mayConsume = consumer.compare_exchange_strong(expected, 1, std::memory_order_acq_rel);
    struct TokenRelease
    {
        std::atomic<int>& token;
        bool held;
        ~TokenRelease() { if (held) token.store(0, std::memory_order_release); }
    } release { consumer, mayConsume };

    // Set again by any note queued from here on: one not yet played.
    std::atomic_ref<int32_t> pending(s.notePending);
    const bool notesQueued = pending.exchange(0, std::memory_order_acq_rel) != 0;

    const WaveTableRow* waves = holdsWaveTables.load(std::memory_order_acquire) ? readyWaveTables() : nullptr;
    if (waves == nullptr && (s.tailSamplesLeft > 0 || notesQueued))
    {
        // No voice without its tables: the notes wait for them.
        if (notesQueued)
            pending.store(1, std::memory_order_release);
        std::memset(outputs[0], 0, sizeof(float) * static_cast<size_t>(numSamples));
        std::memset(outputs[1], 0, sizeof(float) * static_cast<size_t>(numSamples));
        renderedSamples += numSamples;
        return;
    }

    if (mayConsume && resyncPending.exchange(false, std::memory_order_acq_rel))
        resyncParameters();

    // Each event applies at its own sample, and the voice's keep-alive is
    // decided on the grid of the running sample count: where the host cuts
    // its blocks changes nothing. An event due past the block's end plays on
    // its last sample.
    const unsigned last = static_cast<unsigned>(numSamples - 1);
    for (int start = 0; start < numSamples;)
    {
        unsigned due = last + 1;
        if (mayConsume)
        {
            renderEvents(static_cast<unsigned>(start) < last ? static_cast<unsigned>(start)
                                                             : std::numeric_limits<unsigned>::max());
            // One queued by another thread since is due at the next sample;
            // one due past the block's end, at its last.
            const unsigned next = nextEventDue();
            if (next <= static_cast<unsigned>(start))
                due = static_cast<unsigned>(start) + 1;
            else if (next != std::numeric_limits<unsigned>::max())
                due = std::min(next, static_cast<unsigned>(start) < last ? last : due);
        }
        const int toGrid = chunkSize - static_cast<int>((renderedSamples + start) & (chunkSize - 1));
        const int end = std::min({ numSamples, static_cast<int>(due), start + toGrid });
        if (s.tailSamplesLeft > 0 && waves != nullptr)
            renderVoice(waves, inLeft, inRight, outputs, start, end);
        else
            renderSilence(outputs, start, end);
        start = end;
        if (((renderedSamples + start) & (chunkSize - 1)) == 0)
        {
            keepVoiceAlive();
            // Where the voice rests its LFOs cannot be heard: on the song's
            // grid they stand where the song has them, so that the sound
            // from here on does not depend on where the transport started.
            if (followingSong && s.tailSamplesLeft == 0)
                placeLfosOnSongGrid(renderedSamples + start);
        }
    }
    renderedSamples += numSamples;
}

void ZalCore::renderVoice(const WaveTableRow* waves, const float* inLeft, const float* inRight,
                          float* const* outputs, int start, int end)
{
    // Routing changes only here (and in the resync).
    oscillatorBank.refreshReadOutputs(*dspState);
    // The first sample's front half alone; then each sample's ladder steps
    // carry the next one's front half, within this span (events apply
    // between spans, when no sample is in flight).
    SampleInFlight& first = inFlight[start & 1];
    runControlStage();
    runFrontHalf(first, waves, inLeft[start], inRight[start]);
    runOscillatorSteps(first, 0, oversampling);
    for (int n = start; n < end; ++n)
    {
        SampleInFlight& current = inFlight[n & 1];
        const bool more = n + 1 < end;
        runLadderSteps(current, more ? &inFlight[(n + 1) & 1] : nullptr, waves, more ? inLeft[n + 1] : 0.0f,
                       more ? inRight[n + 1] : 0.0f);
        runBackHalf(current, outputs[0][n], outputs[1][n]);
    }
}

void ZalCore::renderSilence(float* const* outputs, int start, int end)
{
    for (int n = start; n < end; ++n)
    {
        runLfos();
        if (runningRamps != 0)
            stepRamps();
    }
    std::memset(outputs[0] + start, 0, sizeof(float) * static_cast<size_t>(end - start));
    std::memset(outputs[1] + start, 0, sizeof(float) * static_cast<size_t>(end - start));
}

void ZalCore::keepVoiceAlive()
{
    DspState& s = *dspState;
    if (s.tailSamplesLeft == 0)
        return;
    s.idle = true;
    for (int k = 0; k < 4; ++k)
        if (s.egStage[k] < 4)
            s.idle = false;
    // Counted from the next grid point on: the voice rests tailLength
    // samples or more after the grid point that first finds it at rest.
    if (s.heldKeys > 0 || !s.idle)
        s.tailSamplesLeft = s.tailLength + chunkSize;
    else
        s.tailSamplesLeft = std::max(0, s.tailSamplesLeft - chunkSize);
}

void ZalCore::runControlStage()
{
    DspState& s = *dspState;

    // C1: vibrato through a 2 Hz high-pass (drops the resting position) and
    // a one-pole smoother.
    const float x = s.vibratoTarget;
    const float h = s.vibratoHighPassB0 * x + s.vibratoHighPassB1 * s.vibratoHighPassInput
                    + s.vibratoHighPassA * s.vibratoHighPassOutput;
    s.vibratoHighPassInput = x;
    s.vibratoHighPassOutput = h;
    const float c = s.vibratoSmoothing;
    std::atomic_ref<float>(s.vibrato).store((1.0f - c) * h + c * s.vibrato, std::memory_order_relaxed);

    // C2: glide.
    const float glideFactor = s.glideMode >= 0.5f ? s.glideDirection : s.glideDistance;
    if (glideFactor == 0.0f)
    {
        // Nothing to glide: the step would be the finite rate times this
        // signed zero, which is the zero itself.
        s.glideNote += glideFactor;
    }
    else
    {
        float speed = s.glideSpeed;
        if (s.glideMidiEnabled >= 0.5f)
            speed *= s.glideInput;
        if (s.glideSwitch == 0)
            speed = 0.0f;
        const float chosen = std::max(s.glideMinimumSpeed, speed) * 101.0f;
        const int glideIndex = chosen > 0.0f ? (chosen < 100.0f ? static_cast<int>(chosen) : 100) : 0;
        const float rate = tables[glideRateTable][glideIndex];
        const float d = s.glideMode >= 0.5f ? rate * s.glideDirection * 12.0f : rate * s.glideDistance;
        s.glideNote += d;
        if ((d > 0.0f && !(s.targetNote > s.glideNote)) || (d < 0.0f && !(s.targetNote < s.glideNote)))
        {
            s.glideNote = s.targetNote;
            s.glideDirection = 0.0f;
            s.glideDistance = 0.0f;
        }
    }

    // C3: pitch sum.
    s.pitch = s.glideNote + tuningOffset.load(std::memory_order_relaxed) + s.transpose + s.masterTune
              + s.pitchBendRange * s.pitchBend;

    // C4: modulation matrix. Every destination starts each sample at zero;
    // only the render writes them, so only those written in the previous
    // sample need clearing.
    for (int w = 0; w < modWrittenCount; ++w)
        *modWritten[w] = 0.0f;
    modWrittenCount = 0;
    // A slot at depth zero adds zero: skipping it changes no bit.
    const __m128 zero = _mm_setzero_ps();
    unsigned live = static_cast<unsigned>(_mm_movemask_ps(_mm_cmpneq_ps(_mm_load_ps(s.modDepthSmoothed), zero)))
                    | static_cast<unsigned>(_mm_movemask_ps(_mm_cmpneq_ps(_mm_load_ps(s.modDepthSmoothed + 4), zero)))
                          << 4;
    for (; live != 0; live &= live - 1)
    {
        const int k = __builtin_ctz(live);
        const float v = ((*s.modSource2[k] * s.modSource2Scale[k] + s.modSource2Offset[k])
                             * (*s.modSource1[k] * s.modSource1Scale[k] + s.modSource1Offset[k])
                             * s.modDestinationScale[k]
                         + s.modDestinationOffset[k])
                        * s.modDepthSmoothed[k];
        float* destination = s.modDestination[k];
        *destination += v;
        modWritten[modWrittenCount++] = destination;
    }

    // C5: envelope generators.
    stepEnvelopes(s);

    // C6: LFOs.
    stepLfos(s);
}

void ZalCore::runLfos()
{
    stepLfos(*dspState);
}
