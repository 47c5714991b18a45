// The oversampled half of each host sample: the oscillator bank, the two
// ladder filters with their connection, the decimator, and filter 3's
// all-pass chain.
#include "engine/ZalCore.h"

#include "engine/AllPassChain.h"

#include <cmath>

#include <emmintrin.h>

namespace
{
float clampUnit(float x) { return x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f; }
float clampSigned(float x) { return x > -1.0f ? (x < 1.0f ? x : 1.0f) : -1.0f; }
// Not-a-number ends at the lower limit, so an index is always valid.
float clampPitch(float x) { return x > 0.0f ? (x < 172.0f ? x : 172.0f) : 0.0f; }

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
template <int Steps>
void runSteps(DspState& s, OscillatorBank& bank, const LadderPair& ladders, const float outGain[2])
{
    float* const* route = s.filterRoute;
    const float* const tap1 = s.filterOutputTap[0];
    const float* const tap2 = s.filterOutputTap[1];
    const float* const connectionA = s.filterConnectionSourceA;
    // Path B is either filter 2's output of this step or a slice nothing writes.
    const float* const connectionB = s.filterConnectionSourceB == route[3] ? nullptr : s.filterConnectionSourceB;

    // Filter 2 reads this sample's entries of the routing buffers before the
    // routing below replaces them.
    float path1[Steps], path2[Steps], tapped1[Steps], tapped2[Steps];

    // One loop for oscillators and filters, so the processor overlaps the
    // next step's oscillators with the filters' chain of dependent steps.
    // Filter 3's chain updates (all 24 stages run whatever the tap) are
    // spread over the steps too: they depend on neither the oscillators nor
    // the filters and fill the time those wait on each other. While the tap
    // goes unread they wait until four can run at once; while it is read,
    // the latest sample's update runs here, before the tap is next read.
    LadderPair::State filters = ladders.load(s);
    const auto runLoop = [&](auto&& chainSlice) {
#pragma GCC unroll 4
        for (int step = 0; step < Steps; ++step)
        {
            chainSlice(step);
            bank.step(s, path1[step], path2[step]);
            ladders.step(filters, s, path1[step], connectionA[step]);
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

void ZalCore::runOscillatorsAndFilters(const WaveTableRow* waves, float inputLeft, float inputRight)
{
    DspState& s = *dspState;
    const int steps = oversampling;

    oscillatorBank.setUp(s, waves, tables[noteIncrementTable], tables[fineTuneTable], steps, inputLeft, inputRight);

    // Filter control, once per host sample.
    const float* T = tables[filterTTable];
    const float* G = tables[filterGTable];
    const float* A = tables[filterATable];
    float g[2], a[2], q[2], inGain[2], outGain[2];
    for (int f = 0; f < 2; ++f)
    {
        const float c = clampPitch(24.0f + s.filterCutoffSmoothed[f] + s.filterTypeA[f]
                                   + s.breath * *s.filterBreathSubModSource[f] * s.filterBreathSmoothed[f]
                                   + 1.25f * s.filterKeyTrackSmoothed[f] * (s.pitch - 60.0f) + s.modFilterFrequency[f]);
        const int i = static_cast<int>(c);
        const float phi = c - static_cast<float>(i);
        const float t = T[i] + (T[i + 1] - T[i]) * phi;
        g[f] = G[i] + (G[i + 1] - G[i]) * phi;
        a[f] = A[i] + (A[i + 1] - A[i]) * phi;
        const float rho = clampUnit(s.filterResonanceSmoothed[f] + s.modFilterResonance[f]);
        const float r = rho * rho;
        const float feedback = r * *s.filterTypeGainSource[f];
        q[f] = feedback > 0.0f ? (feedback < s.filterTypeB[f] ? feedback : s.filterTypeB[f]) : 0.0f;
        if (s.filterTypeFlag[f] != 0)
        {
            inGain[f] = 2.0f - (1.0f - r) * (1.0f - r);
            outGain[f] = 1.0f + 1.1f * r + s.filterTypeC[f] * r * t;
        }
        else
        {
            inGain[f] = outGain[f] = 1.0f;
        }
    }
    const auto readsHighOrBand = [&s](const float* tap) {
        return (tap >= s.filterHp12Out && tap < s.filterHp12Out + 4) || (tap >= s.filterBp12Out && tap < s.filterBp12Out + 4);
    };
    ladders.setUp(g, a, q, inGain, readsHighOrBand(s.filterOutputTap[0]) || readsHighOrBand(s.filterOutputTap[1]));

    if (steps == 4)
        runSteps<4>(s, oscillatorBank, ladders, outGain);
    else if (steps == 2)
        runSteps<2>(s, oscillatorBank, ladders, outGain);
    else
        runSteps<1>(s, oscillatorBank, ladders, outGain);

    // Filter 3: all-pass chain with feedback and a dry/wet mix on path A.
    const float x = s.decimatedA;
    int stages = s.filter3Stages;
    stages = stages < 2 ? 2 : (stages > 24 ? 24 : stages);
    // At mix 0 and resonance 0 (as in the default program) the chain's tap
    // reaches neither the output nor the chain's input: leaving it unread
    // then spares the next sample's wait for the whole chain. Zero times the
    // tap would change no bit but the sign of a zero.
    const float m = clampSigned(s.filter3MixSmoothed + s.modFilter3Mix);
    const float e = clampSigned(s.filter3ResonanceSmoothed + s.modFilter3Resonance);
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
    s.ampInput[0] = x + s.filter3EnabledSmoothed * (wet - x);
    const float f = clampUnit(s.filter3FrequencySmoothed + s.modFilter3Frequency);
    const float c = 1.0f - f * f * f * f;
    // The chain's update waits at least for the next sample's steps, where
    // it overlaps that sample's oscillators and filters instead of delaying them.
    s.filter3QueuedInput[s.filter3UpdatePending] = chainInput;
    s.filter3QueuedCoefficient[s.filter3UpdatePending] = c;
    ++s.filter3UpdatePending;
    s.ampInput[1] = s.decimatedB;
}
