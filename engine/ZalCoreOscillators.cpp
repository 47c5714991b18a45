// The oversampled half of each host sample: the oscillator bank, the two
// ladder filters with their connection, the decimator, and filter 3's
// all-pass chain.
#include "engine/ZalCore.h"

#include "engine/AllPassChain.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

#include <emmintrin.h>

namespace
{
float clampUnit(float x) { return x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f; }
float clampSigned(float x) { return x > -1.0f ? (x < 1.0f ? x : 1.0f) : -1.0f; }

// Per lane x > 0 ? (x < limit ? x : limit) : 0, as the scalar clamps: minps
// picks its second operand unless the first is less. Not-a-number ends at 0,
// so a table index is always valid.
__m128 clampFromZero(__m128 x, __m128 limit)
{
    return _mm_and_ps(_mm_cmpgt_ps(x, _mm_setzero_ps()), _mm_min_ps(x, limit));
}

// table[i] + (table[i + 1] - table[i]) * phi, filter 1's index in lane 0 and
// filter 2's in lane 1.
__m128 lerpPair(const float* table, int i0, int i1, __m128 phi)
{
    const __m128 low = _mm_setr_ps(table[i0], table[i1], 0.0f, 0.0f);
    const __m128 high = _mm_setr_ps(table[i0 + 1], table[i1 + 1], 0.0f, 0.0f);
    return _mm_add_ps(low, _mm_mul_ps(_mm_sub_ps(high, low), phi));
}

// The decimation low-pass on paths A and B as lanes 0 and 1 (the same
// operations in the same order per lane as the scalar form).
class DecimatorPair
{
public:
    explicit DecimatorPair(const DspState& s)
        : a0(_mm_load_ps(s.decimatorA0)), a1(_mm_load_ps(s.decimatorA1)), a2(_mm_load_ps(s.decimatorA2)),
          b1(_mm_load_ps(s.decimatorB1)), b2(_mm_load_ps(s.decimatorB2)), x1(_mm_load_ps(s.decimatorX1)),
          x2(_mm_load_ps(s.decimatorX2)), y1(_mm_load_ps(s.decimatorY1)), y2(_mm_load_ps(s.decimatorY2))
    {
    }

    void step(float pathA, float pathB)
    {
        const __m128 x = _mm_setr_ps(pathA, pathB, 0.0f, 0.0f);
        const __m128 out = _mm_sub_ps(
            _mm_sub_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(a0, x), _mm_mul_ps(a1, x1)), _mm_mul_ps(a2, x2)),
                       _mm_mul_ps(b1, y1)),
            _mm_mul_ps(b2, y2));
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = out;
    }

    // Lanes 2 and 3 of the history are left as they were.
    void store(DspState& s) const
    {
        _mm_storel_pi(reinterpret_cast<__m64*>(s.decimatorX1), x1);
        _mm_storel_pi(reinterpret_cast<__m64*>(s.decimatorX2), x2);
        _mm_storel_pi(reinterpret_cast<__m64*>(s.decimatorY1), y1);
        _mm_storel_pi(reinterpret_cast<__m64*>(s.decimatorY2), y2);
        s.decimatedA = _mm_cvtss_f32(y1);
        s.decimatedB = _mm_cvtss_f32(_mm_shuffle_ps(y1, y1, _MM_SHUFFLE(1, 1, 1, 1)));
    }

private:
    const __m128 a0, a1, a2, b1, b2;
    __m128 x1, x2, y1, y2;
};

// Runs the updates waiting in the queue one after the other, now.
void runQueuedChainUpdates(DspState& s, int count)
{
    for (int j = 0; j < count; ++j)
    {
        AllPassChainUpdate update(s.filter3State, s.filter3QueuedInput[j], s.filter3QueuedCoefficient[j]);
        update.run<all_pass_chain::stages>(1);
    }
    s.filter3UpdatePending = 0;
}

// The oversampled steps of one host sample, for a fixed number of steps.
// Pointers that stay put for the whole sample are read once into locals:
// the ladders' and oscillators' vector stores may alias anything, which
// would otherwise reload them after every store.
template <int Steps, typename FrontWork>
void runSteps(DspState& s, const LadderPair& ladders, const float path1[], const float path2[], const float outGain[],
              FrontWork&& frontWork)
{
    float* const* route = s.filterRoute;
    const float* const tap1 = s.filterOutputTap[0];
    const float* const tap2 = s.filterOutputTap[1];
    const float* const connectionA = s.filterConnectionSourceA;
    // Path B is either filter 2's output of this step or a slice nothing writes.
    const float* const connectionB = s.filterConnectionSourceB == route[3] ? nullptr : s.filterConnectionSourceB;

    // Filter 2 reads this sample's entries of the routing buffers before the
    // routing below replaces them.
    float tapped1[Steps], tapped2[Steps];

    // Between the ladders' steps, a chain of dependent operations, runs work
    // that does not wait for them: the next sample's front half, and filter
    // 3's chain updates (all 24 stages run whatever the tap). While the tap
    // goes unread they wait until four can run at once; while it is read,
    // the latest sample's update runs here, before the tap is next read.
    LadderPair::State filters = ladders.load(s);
    const auto runLoop = [&](auto&& chainSlice) __attribute__((always_inline)) {
#pragma GCC unroll 4
        for (int step = 0; step < Steps; ++step)
        {
            chainSlice(step);
            const LadderPair::Half half = ladders.stepFirstHalf(filters, path1[step], connectionA[step]);
            frontWork(step);
            ladders.stepSecondHalf(filters, half, s);
            tapped1[step] = *tap1;
            tapped2[step] = *tap2;
        }
    };
    const int queued = s.filter3UpdatePending;
    if (queued == 4)
    {
        constexpr int slice = AllPassChainBatch::times / Steps;
        static_assert(slice * Steps == AllPassChainBatch::times);
        AllPassChainBatch batch(s.filter3State, s.filter3QueuedInput, s.filter3QueuedCoefficient);
        runLoop([&](int step) { batch.run<slice>(step * slice); });
        s.filter3UpdatePending = 0;
    }
    else if (queued > 0 && s.filter3TapRead != 0)
    {
        constexpr int slice = all_pass_chain::stages / Steps;
        static_assert(slice * Steps == all_pass_chain::stages);
        runQueuedChainUpdates(s, queued - 1);
        AllPassChainUpdate update(s.filter3State, s.filter3QueuedInput[queued - 1],
                                  s.filter3QueuedCoefficient[queued - 1]);
        runLoop([&](int step) { update.run<slice>(step * slice + 1); });
        s.filter3UpdatePending = 0;
    }
    else
    {
        runLoop([](int) {});
    }
    ladders.store(filters, s);

    // Routing: filter 1's output (route 0) and oscillator path 2 (route 1)
    // are kept for the next sample; paths A and B go to the decimator.
    float* const previous1 = route[0];
    float* const previousPath2 = route[1];
    const float gain1 = s.filterConnectionGain1;
    const float gain2 = s.filterConnectionGain2;
    DecimatorPair decimator(s);
    for (int step = 0; step < Steps; ++step)
    {
        const float out1 = outGain[0] * tapped1[step];
        const float out2 = outGain[1] * tapped2[step];
        const float pathA = out2 * gain2 + previous1[step] * gain1;
        const float pathB = connectionB != nullptr ? connectionB[step] : out2;
        previous1[step] = out1;
        previousPath2[step] = path2[step];
        decimator.step(pathA, pathB);
    }
    decimator.store(s);
}
}

void ZalCore::runFrontHalf(SampleInFlight& sample, const WaveTableRow* waves, float inputLeft, float inputRight)
{
    DspState& s = *dspState;
    const int steps = oversampling;

    oscillatorBank.setUp(s, waves, tables[noteIncrementTable], tables[fineTuneTable], steps, inputLeft, inputRight);

    // Filter control, once per host sample, filters 1 and 2 in lanes 0 and 1
    // (each lane does the scalar form's operations in its order).
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 base = _mm_add_ps(_mm_add_ps(_mm_set1_ps(24.0f), _mm_load_ps(s.filterCutoffSmoothed)),
                                   _mm_load_ps(s.filterTypeA));
    const __m128 subMod = _mm_setr_ps(*s.filterBreathSubModSource[0], *s.filterBreathSubModSource[1], 0.0f, 0.0f);
    const __m128 breath = _mm_mul_ps(_mm_mul_ps(_mm_set1_ps(s.breath), subMod), _mm_load_ps(s.filterBreathSmoothed));
    const __m128 keyTrack = _mm_mul_ps(_mm_mul_ps(_mm_set1_ps(1.25f), _mm_load_ps(s.filterKeyTrackSmoothed)),
                                       _mm_set1_ps(s.pitch - 60.0f));
    const __m128 cutoff = clampFromZero(
        _mm_add_ps(_mm_add_ps(_mm_add_ps(base, breath), keyTrack), oscillator_bank_detail::modulationLanes(s.modFilterFrequency)),
        _mm_set1_ps(172.0f));
    const __m128i index = _mm_cvttps_epi32(cutoff);
    const int i0 = _mm_cvtsi128_si32(index);
    const int i1 = _mm_cvtsi128_si32(_mm_shuffle_epi32(index, _MM_SHUFFLE(1, 1, 1, 1)));
    const __m128 phi = _mm_sub_ps(cutoff, _mm_cvtepi32_ps(index));
    const __m128 t = lerpPair(tables[filterTTable], i0, i1, phi);
    const __m128 rho = clampFromZero(_mm_add_ps(_mm_load_ps(s.filterResonanceSmoothed), oscillator_bank_detail::modulationLanes(s.modFilterResonance)),
                                     one);
    const __m128 r = _mm_mul_ps(rho, rho);
    const __m128 feedback =
        _mm_mul_ps(r, _mm_setr_ps(*s.filterTypeGainSource[0], *s.filterTypeGainSource[1], 0.0f, 0.0f));
    // Filters whose type has no flag keep unit gains.
    const __m128 flagged = _mm_castsi128_ps(_mm_cmpeq_epi32(
        _mm_cmpeq_epi32(_mm_load_si128(reinterpret_cast<const __m128i*>(s.filterTypeFlag)), _mm_setzero_si128()),
        _mm_setzero_si128()));
    const __m128 oneMinusR = _mm_sub_ps(one, r);
    const __m128 flaggedIn = _mm_sub_ps(_mm_set1_ps(2.0f), _mm_mul_ps(oneMinusR, oneMinusR));
    const __m128 flaggedOut = _mm_add_ps(_mm_add_ps(one, _mm_mul_ps(_mm_set1_ps(1.1f), r)),
                                         _mm_mul_ps(_mm_mul_ps(_mm_load_ps(s.filterTypeC), r), t));
    const __m128 g = lerpPair(tables[filterGTable], i0, i1, phi);
    const __m128 a = lerpPair(tables[filterATable], i0, i1, phi);
    const __m128 q = clampFromZero(feedback, _mm_load_ps(s.filterTypeB));
    const __m128 inGain = _mm_or_ps(_mm_and_ps(flagged, flaggedIn), _mm_andnot_ps(flagged, one));
    _mm_store_ps(sample.outGain, _mm_or_ps(_mm_and_ps(flagged, flaggedOut), _mm_andnot_ps(flagged, one)));
    // The high-pass and band-pass responses lie side by side: one unsigned
    // compare tells whether a tap points into either.
    static_assert(offsetof(DspState, filterBp12Out) == offsetof(DspState, filterHp12Out) + 4 * sizeof(float));
    const auto readsHighOrBand = [&s](const float* tap) {
        return reinterpret_cast<uintptr_t>(tap) - reinterpret_cast<uintptr_t>(s.filterHp12Out) < 8 * sizeof(float);
    };
    sample.ladders.setUp(g, a, q, inGain, readsHighOrBand(s.filterOutputTap[0]) || readsHighOrBand(s.filterOutputTap[1]));

    // What this sample's back half reads, as it stands now.
    BackInputs& b = sample.back;
    for (int a = 0; a < 2; ++a)
    {
        b.ampBreath[a] = s.ampBreathSmoothed[a];
        b.ampSubMod[a] = *s.ampBreathSubModSource[a];
        b.modAmp[a] = s.modAmpLevel[a];
        b.ampLevel[a] = s.ampLevelSmoothed[a];
    }
    b.breath = s.breath;
    b.modAmpMaster = s.modAmpMasterLevel;
    b.exciterFrequency = s.exciterFrequencySmoothed;
    b.modExciterFrequency = s.modExciterFrequency;
    b.exciterMix = s.exciterMixSmoothed;
    b.modExciterMix = s.modExciterMix;
    b.enhancerMix = s.enhancerMixSmoothed;
    b.modEnhancerMix = s.modEnhancerMix;
    b.enhancerDelay[0] = s.enhancerDelayLSmoothed;
    b.enhancerDelay[1] = s.enhancerDelayRSmoothed;
    b.modEnhancerDelay = s.modEnhancerDelay;
    b.masterLevel = s.masterLevelSmoothed;
    b.filter3Mix = s.filter3MixSmoothed;
    b.modFilter3Mix = s.modFilter3Mix;
    b.filter3Resonance = s.filter3ResonanceSmoothed;
    b.modFilter3Resonance = s.modFilter3Resonance;
    b.filter3Enabled = s.filter3EnabledSmoothed;
    b.filter3Frequency = s.filter3FrequencySmoothed;
    b.modFilter3Frequency = s.modFilter3Frequency;

    // The ramps move on to the next sample once this one has read them.
    if (runningRamps != 0)
        stepRamps();
}

void ZalCore::runOscillatorSteps(SampleInFlight& sample, int from, int to)
{
    DspState& s = *dspState;
    for (int step = from; step < to; ++step)
        oscillatorBank.step(s, sample.path1[step], sample.path2[step]);
}

void ZalCore::runLadderSteps(SampleInFlight& current, SampleInFlight* next, const WaveTableRow* waves, float nextLeft,
                             float nextRight)
{
    DspState& s = *dspState;
    const int steps = oversampling;
    // The next sample's front half: its control stage, set-up, ramps and
    // oscillator steps, spread over this sample's ladder steps.
    const auto setUpNext = [&] {
        runControlStage();
        runFrontHalf(*next, waves, nextLeft, nextRight);
    };
    if (steps == 4)
    {
        runSteps<4>(s, current.ladders, current.path1, current.path2, current.outGain, [&](int step) {
            if (next == nullptr)
                return;
            if (step == 0)
                runControlStage();
            else if (step == 1)
                runFrontHalf(*next, waves, nextLeft, nextRight);
            else
                runOscillatorSteps(*next, 2 * (step - 2), 2 * (step - 1));
        });
    }
    else if (steps == 2)
    {
        runSteps<2>(s, current.ladders, current.path1, current.path2, current.outGain, [&](int step) {
            if (next == nullptr)
                return;
            if (step == 0)
                setUpNext();
            else
                runOscillatorSteps(*next, 0, 2);
        });
    }
    else
    {
        runSteps<1>(s, current.ladders, current.path1, current.path2, current.outGain, [&](int) {
            if (next == nullptr)
                return;
            setUpNext();
            runOscillatorSteps(*next, 0, 1);
        });
    }
}

void ZalCore::runBackHalf(const SampleInFlight& sample, float& left, float& right)
{
    DspState& s = *dspState;
    const BackInputs& in = sample.back;
    // Filter 3: all-pass chain with feedback and a dry/wet mix on path A.
    const float x = s.decimatedA;
    int stages = s.filter3Stages;
    stages = stages < 2 ? 2 : (stages > 24 ? 24 : stages);
    // At mix 0 and resonance 0 (as in the default program) the chain's tap
    // reaches neither the output nor the chain's input: leaving it unread
    // then spares the next sample's wait for the whole chain. Zero times the
    // tap would change no bit but the sign of a zero.
    const float m = clampSigned(in.filter3Mix + in.modFilter3Mix);
    const float e = clampSigned(in.filter3Resonance + in.modFilter3Resonance);
    float wet, chainInput;
    s.filter3TapRead = m == 0.0f && e == 0.0f ? 0 : 1;
    if (s.filter3TapRead == 0)
    {
        wet = clampSigned(x);
        chainInput = x;
    }
    else
    {
        runQueuedChainUpdates(s, s.filter3UpdatePending);
        const float tap = s.filter3State[stages];
        wet = clampSigned((1.0f - std::fabs(m)) * x + m * tap);
        chainInput = x + e * tap;
    }
    const float amp1 = x + in.filter3Enabled * (wet - x);
    s.ampInput[0] = amp1;
    const float f = clampUnit(in.filter3Frequency + in.modFilter3Frequency);
    const float c = 1.0f - f * f * f * f;
    // The chain's update waits at least for the next sample's steps, where
    // it overlaps that sample's oscillators and filters instead of delaying them.
    s.filter3QueuedInput[s.filter3UpdatePending] = chainInput;
    s.filter3QueuedCoefficient[s.filter3UpdatePending] = c;
    ++s.filter3UpdatePending;
    const float amp2 = s.decimatedB;
    s.ampInput[1] = amp2;
    runOutputStage(in, amp1, amp2, left, right);
}
