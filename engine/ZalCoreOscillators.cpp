// The oversampled half of each host sample: the oscillator bank, the two
// ladder filters with their connection, the decimator, and filter 3's
// all-pass chain.
#include "engine/ZalCore.h"

#include <cmath>

#include <emmintrin.h>

namespace
{
float clampUnit(float x) { return x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f; }
float clampSigned(float x) { return x > -1.0f ? (x < 1.0f ? x : 1.0f) : -1.0f; }
// Not-a-number ends at the lower limit, so an index is always valid.
float clampPitch(float x) { return x > 0.0f ? (x < 172.0f ? x : 172.0f) : 0.0f; }

// Filter 3's 24-stage all-pass chain, updated for the previous sample in
// slices spread over the oversampled steps. Stage k becomes
// old[k-1] - c * new[k-1] + c * old[k], with new[0] the chain's new input.
// The old entries and their products with c are taken before any entry is
// replaced, four at a time (each lane does the same multiply as a scalar
// would), so each stage is left with its one dependent multiply and two adds.
class AllPassChainUpdate
{
public:
    static constexpr int stages = 24;

    // Nothing is read or written unless an update is pending.
    AllPassChainUpdate(DspState& s, bool pending)
        : state(s.filter3State), c(s.filter3PendingCoefficient), previous(s.filter3PendingInput)
    {
        if (!pending)
            return;
        const __m128 c4 = _mm_set1_ps(c);
        for (int k = 0; k < stages; k += 4)
        {
            _mm_store_ps(old + k, _mm_loadu_ps(state + k));
            _mm_store_ps(scaled + k, _mm_mul_ps(c4, _mm_loadu_ps(state + k + 1)));
        }
        state[0] = previous;
    }

    // Stages first to first + Count - 1 (a constant count, so the slice
    // unrolls with the latest new value in a register).
    template <int Count>
    void run(int first)
    {
#pragma GCC unroll 24
        for (int k = first; k < first + Count; ++k)
        {
            previous = old[k - 1] - c * previous + scaled[k - 1];
            state[k] = previous;
        }
    }

private:
    float* const state;
    const float c;
    float previous;                                  // the latest stage's new value
    alignas(16) float old[stages], scaled[stages];   // entries 0..23; c times entries 1..24
};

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

// The oversampled steps of one host sample, for a fixed number of steps.
// Pointers that stay put for the whole sample are read once into locals:
// the ladders' and oscillators' vector stores may alias anything, which
// would otherwise reload them after every store.
template <int Steps>
void runSteps(DspState& s, OscillatorBank& bank, const LadderPair& ladders, const float outGain[2])
{
    constexpr int slice = AllPassChainUpdate::stages / Steps;
    static_assert(slice * Steps == AllPassChainUpdate::stages);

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
    LadderPair::State filters = ladders.load(s);
    // Filter 3's chain update for the previous sample (all 24 stages run
    // whatever the tap) is spread over the steps: it depends on neither the
    // oscillators nor the filters and fills the time they wait on each other.
    const bool chainPending = s.filter3UpdatePending != 0;
    AllPassChainUpdate chain(s, chainPending);
#pragma GCC unroll 4
    for (int step = 0; step < Steps; ++step)
    {
        if (chainPending)
            chain.run<slice>(step * slice + 1);
        bank.step(s, path1[step], path2[step]);
        ladders.step(filters, s, path1[step], connectionA[step]);
        tapped1[step] = *tap1;
        tapped2[step] = *tap2;
    }
    s.filter3UpdatePending = 0;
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
    if (m == 0.0f && e == 0.0f)
    {
        wet = clampSigned(x);
        chainInput = x;
    }
    else
    {
        const float tap = s.filter3State[stages];
        wet = clampSigned((1.0f - std::fabs(m)) * x + m * tap);
        chainInput = x + e * tap;
    }
    s.ampInput[0] = x + s.filter3EnabledSmoothed * (wet - x);
    const float f = clampUnit(s.filter3FrequencySmoothed + s.modFilter3Frequency);
    const float c = 1.0f - f * f * f * f;
    // The chain's update waits for the next sample's steps, where it
    // overlaps that sample's oscillators and filters instead of delaying them.
    s.filter3PendingInput = chainInput;
    s.filter3PendingCoefficient = c;
    s.filter3UpdatePending = 1;
    s.ampInput[1] = s.decimatedB;
}
