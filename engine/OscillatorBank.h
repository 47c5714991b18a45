#pragma once

#include "engine/DspState.h"

#include <cmath>
#include <cstdint>

#include <emmintrin.h>

#if defined(__GNUC__)
#define ZAL_INLINE inline __attribute__((always_inline))
#else
#define ZAL_INLINE inline
#endif


// The four oscillators and the note clock, the oscillators as the four lanes
// of SSE2 registers. Once per host sample setUp() fixes pitches, table slots
// and levels, and which table reads, mix terms and paths can reach the
// output or a modulation source; step() runs one oversampled step: reads,
// noise, mix, phases and hard sync. All voice state stays in DspState, where
// the routing points.
class OscillatorBank
{
public:
    using WaveTableRow = float* [192];

    // After every change of the modulation routing, before the next control
    // stage: notes which oscillators a modulation source reads and, when one
    // has just been pointed at an oscillator whose outputs the latest step
    // skipped, computes them now, so the source reads what it always would.
    void refreshReadOutputs(DspState& s);

    void setUp(DspState& s, const WaveTableRow* waves, const float* noteIncrement, const float* fineTune,
               int oversampling, float inputLeft, float inputRight);

    // One oversampled step; the step's two path mixes.
    void step(DspState& s, float& path1, float& path2);

private:
    bool samePitchInputs(const DspState& s, const float* noteIncrement, const float* fineTune, int oversampling) const;
    void setUpPitches(DspState& s, const float* noteIncrement, const float* fineTune, int oversampling);
    void computeLane(DspState& s, int o) const;
    void settleNoise(DspState& s);
    bool sameLevelInputs(const DspState& s, bool inputsTame) const;
    void setUpLevels(const DspState& s, bool inputsTame);
    void chooseWork(__m128 saw, __m128 wave, __m128 pulse, __m128 noise, __m128 out1, __m128 out2, bool inputsTame);

    const float* sawSlot[4] {};
    const float* waveSlot[4] {};
    alignas(16) float width[4] {};
    alignas(16) float sawLevel[4] {}, waveLevel[4] {}, pulseLevel[4] {}, noiseLevel[4] {};
    alignas(16) float holdStep[4] {};
    alignas(16) float waveGain[4] {}, extLeft[4] {}, extRight[4] {};
    alignas(16) float output1[4] {}, output2[4] {};
    alignas(16) float lastP1[4] {}; // read positions of the latest step
    unsigned readSaw = 0, readPulse = 0, readWave = 0; // lanes whose reads matter (bit per lane)
    unsigned readBySource = 0; // lanes a modulation source reads
    unsigned complete = 0;     // lanes whose outputs of the latest step are all computed
    // The inputs of the latest pitch set-up, as bits: semitones, tune,
    // pitch modulation, wave families, then pitch, master pitch, steps and
    // table generation. While they stay the same, so do pitches, increments
    // and families, which the voice state and `family` still hold.
    // Until the first set-up the table pointers match no tables.
    alignas(16) int32_t pitchKey[5][4] {};
    const float* keyNoteIncrement = nullptr;
    const float* keyFineTune = nullptr;
    alignas(16) int32_t family[4] {}; // wave families, clamped
    // The same for levels, noise hold steps, paths and the work chosen from
    // them: saw, modulated saw, waveform 2, modulated waveform 2, pulse,
    // modulated pulse, noise and lo-fi levels, the two paths, then the
    // fourth oscillator's noise and lo-fi modulation, the lanes sources
    // read, and whether the external inputs are tame.
    // Until the first set-up the lanes sources read match no set of lanes.
    alignas(16) int32_t levelKey[11][4] { {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, { 0, 0, -1, 0 } };
    bool anySync = false;
    bool noFm = false; // no phase modulation: the read position is the phase

    // Lean steps (no source reads an oscillator, inputs finite) only work
    // out what reaches the paths: lanes nobody hears may hold any finite
    // value, since they reach a path only as a zero of either sign, and a
    // path sum that starts from +0 never depends on the sign of a zero.
    bool lean = false;
    bool sawHeard = false, waveHeard = false, pulseHeard = false, noiseHeard = false;
    bool path1Heard = false, path2Heard = false;
    // The lanes each path hears (a lane whose output switch is off adds a
    // zero of either sign).
    unsigned path1Lanes = 15, path2Lanes = 15;
    // Lean steps with nobody hearing noise and no lo-fi hold skip the hold:
    // the held value and counter are brought up to date when next needed.
    bool noiseQuiet = false, noiseUnsettled = false;
};

// The step runs inside the render's oversampled loop, so it is inline.
namespace oscillator_bank_detail
{
constexpr int tableLength = 8192;
constexpr int tableMask = tableLength - 1;

// Four-lane constants, defined out of line so that they are read from
// memory where they are used: when the compiler sees their value it
// rebuilds them from a scalar, two instructions each time.
struct alignas(16) LaneConstants
{
    float oneLanes[4], quarterLanes[4], lengthLanes[4], noiseScaleLanes[4], fracLowLanes[4], fracHighLanes[4];
    int32_t maskLanes[4], oneIntLanes[4];
};
extern const LaneConstants laneConstants;
ZAL_INLINE __m128 constant(const float (&v)[4]) { return _mm_load_ps(v); }

// Four lanes the modulation matrix has just stored to one at a time, read
// the same way: a wide load would wait for those stores to leave the store
// queue instead of taking their values on the way.
ZAL_INLINE __m128 modulationLanes(const float* v) { return _mm_setr_ps(v[0], v[1], v[2], v[3]); }
ZAL_INLINE __m128i constant(const int32_t (&v)[4]) { return _mm_load_si128(reinterpret_cast<const __m128i*>(v)); }

// x - floor(x) without a library call; phases stay far inside int range.
inline float frac(float x)
{
    if (!(x > -1.0e9f && x < 1.0e9f))
        return 0.0f;
    int whole = static_cast<int>(x);
    if (static_cast<float>(whole) > x)
        --whole;
    const float f = x - static_cast<float>(whole);
    return f < 1.0f ? f : 0.0f;
}

// frac() on four lanes.
ZAL_INLINE __m128 frac4(__m128 x)
{
    const __m128 valid = _mm_and_ps(_mm_cmpgt_ps(x, constant(laneConstants.fracLowLanes)), _mm_cmplt_ps(x, constant(laneConstants.fracHighLanes)));
    __m128i whole = _mm_cvttps_epi32(x);
    whole = _mm_add_epi32(whole, _mm_castps_si128(_mm_cmpgt_ps(_mm_cvtepi32_ps(whole), x)));
    const __m128 f = _mm_sub_ps(x, _mm_cvtepi32_ps(whole));
    return _mm_and_ps(_mm_and_ps(f, _mm_cmplt_ps(f, constant(laneConstants.oneLanes))), valid);
}

// Table read at positions p (0 <= p < 1): j = trunc(8192 p), u = 8192 p - j,
// T[j] + (T[j + 1] - T[j]) u.
ZAL_INLINE float readLane(const float* slot, int32_t j, float u)
{
    const float a = slot[j];
    return a + (slot[(j + 1) & tableMask] - a) * u;
}

// The read, exact on the lanes of `lanes`: lanes go in pairs, a pair nobody
// needs gives 0, and the interpolation runs on all four lanes at once (SSE2
// has no gather). Slots are valid on every lane, so reading a lane nobody
// needs is harmless; its value is finite and reaches no path but as a zero
// (its level is zero or it feeds neither path), and the bank marks its
// outputs as not computed.
ZAL_INLINE __m128 readPairs(const float* const* slots, __m128 p, unsigned lanes)
{
    const __m128 position = _mm_mul_ps(constant(laneConstants.lengthLanes), p);
    const __m128i whole = _mm_cvttps_epi32(position);
    const __m128 u = _mm_sub_ps(position, _mm_cvtepi32_ps(whole));
    const __m128i mask = constant(laneConstants.maskLanes);
    const __m128i here = _mm_and_si128(whole, mask);
    const __m128i after = _mm_and_si128(_mm_add_epi32(here, constant(laneConstants.oneIntLanes)), mask);
    // Two lanes' indices at a time through one 64-bit move.
    const auto low = [](uint64_t pair) { return static_cast<uint32_t>(pair); };
    const auto high = [](uint64_t pair) { return static_cast<uint32_t>(pair >> 32); };
    __m128 a = _mm_setzero_ps(), b = _mm_setzero_ps();
    if ((lanes & 3u) != 0)
    {
        const auto j = static_cast<uint64_t>(_mm_cvtsi128_si64(here));
        const auto k = static_cast<uint64_t>(_mm_cvtsi128_si64(after));
        a = _mm_unpacklo_ps(_mm_load_ss(slots[0] + low(j)), _mm_load_ss(slots[1] + high(j)));
        b = _mm_unpacklo_ps(_mm_load_ss(slots[0] + low(k)), _mm_load_ss(slots[1] + high(k)));
    }
    if ((lanes & 12u) != 0)
    {
        const auto j = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(here, here)));
        const auto k = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(after, after)));
        a = _mm_movelh_ps(a, _mm_unpacklo_ps(_mm_load_ss(slots[2] + low(j)), _mm_load_ss(slots[3] + high(j))));
        b = _mm_movelh_ps(b, _mm_unpacklo_ps(_mm_load_ss(slots[2] + low(k)), _mm_load_ss(slots[3] + high(k))));
    }
    return _mm_add_ps(a, _mm_mul_ps(_mm_sub_ps(b, a), u));
}

// 0 + c[0] + c[1] + c[2] + c[3], in that order.
ZAL_INLINE float laneSum(__m128 c)
{
    alignas(16) float v[4];
    _mm_store_ps(v, c);
    return 0.0f + v[0] + v[1] + v[2] + v[3];
}

// laneSum() where only `lanes` may be other than a zero of either sign. A
// sum that starts from +0 is never -0, so adding such a zero changes no
// bit: the sum can leave those lanes out.
ZAL_INLINE float laneSum(__m128 c, unsigned lanes)
{
    if (lanes == 1u)
        return 0.0f + _mm_cvtss_f32(c);
    if (lanes == 3u)
        return 0.0f + _mm_cvtss_f32(c) + _mm_cvtss_f32(_mm_shuffle_ps(c, c, _MM_SHUFFLE(1, 1, 1, 1)));
    return laneSum(c);
}

// The noise generator's raw value.
ZAL_INLINE __m128 noiseValue(__m128i b)
{
    return _mm_mul_ps(_mm_cvtepi32_ps(b), constant(laneConstants.noiseScaleLanes));
}

// One step of the noise hold: a new value whenever the counter passes one.
ZAL_INLINE __m128 holdNoise(DspState& s, __m128i b, __m128 holdStep)
{
    const __m128 one = constant(laneConstants.oneLanes);
    __m128 counter = _mm_add_ps(_mm_load_ps(s.noiseHoldCounter), holdStep);
    const __m128 hold = _mm_cmpge_ps(counter, one);
    const __m128 held = _mm_or_ps(_mm_and_ps(hold, noiseValue(b)), _mm_andnot_ps(hold, _mm_load_ps(s.noiseHeld)));
    counter = _mm_or_ps(_mm_and_ps(hold, _mm_sub_ps(counter, one)), _mm_andnot_ps(hold, counter));
    _mm_store_ps(s.noiseHoldCounter, counter);
    _mm_store_ps(s.noiseHeld, held);
    return held;
}

// Adds one step to a phase and wraps with floor, so increments of one or
// more (high pitches without oversampling) still leave 0 <= phase < 1.
ZAL_INLINE void advancePhase(float& phase, float increment, int32_t& wrapped)
{
    phase += increment;
    if (phase >= 1.0f)
    {
        phase -= std::floor(phase);
        wrapped = -1;
    }
    else
    {
        wrapped = 0;
    }
}
}

ZAL_INLINE void OscillatorBank::step(DspState& s, float& path1, float& path2)
{
    using namespace oscillator_bank_detail;
    const __m128 phase = _mm_load_ps(s.oscPhase);
    // Phases stay in 0..1 (never -0), where frac() changes nothing.
    const __m128 p1 = noFm ? phase : frac4(_mm_add_ps(phase, modulationLanes(s.modFm)));
    _mm_store_ps(lastP1, p1);

    // Noise runs on every lane whatever its level, so that the sequence
    // never depends on the levels.
    __m128i a = _mm_load_si128(reinterpret_cast<const __m128i*>(s.noiseStateA));
    __m128i b = _mm_load_si128(reinterpret_cast<const __m128i*>(s.noiseStateB));
    a = _mm_xor_si128(a, b);
    b = _mm_add_epi32(b, a);
    _mm_store_si128(reinterpret_cast<__m128i*>(s.noiseStateA), a);
    _mm_store_si128(reinterpret_cast<__m128i*>(s.noiseStateB), b);
    if (lean)
    {
        // Only the terms and paths someone hears; values of unheard lanes
        // are finite, so they reach the paths as zeros.
        __m128 out = _mm_setzero_ps(), saw = _mm_setzero_ps();
        if (readSaw != 0)
        {
            saw = readPairs(sawSlot, p1, readSaw);
            if (sawHeard)
                out = _mm_mul_ps(saw, _mm_load_ps(sawLevel));
        }
        if (waveHeard)
        {
            const __m128 wave = _mm_add_ps(
                _mm_add_ps(_mm_mul_ps(readPairs(waveSlot, p1, readWave), _mm_load_ps(waveGain)), _mm_load_ps(extLeft)),
                _mm_load_ps(extRight));
            out = _mm_add_ps(out, _mm_mul_ps(wave, _mm_load_ps(waveLevel)));
        }
        if (pulseHeard)
        {
            const __m128 p2 = frac4(_mm_add_ps(p1, _mm_load_ps(width)));
            const __m128 pulse = _mm_sub_ps(saw, readPairs(sawSlot, p2, readPulse));
            out = _mm_add_ps(out, _mm_mul_ps(pulse, _mm_load_ps(pulseLevel)));
        }
        if (!noiseQuiet)
        {
            const __m128 held = holdNoise(s, b, _mm_load_ps(holdStep));
            if (noiseHeard)
                out = _mm_add_ps(out, _mm_mul_ps(held, _mm_load_ps(noiseLevel)));
        }
        const __m128 quarter = _mm_mul_ps(constant(laneConstants.quarterLanes), out);
        path1 = path1Heard ? laneSum(_mm_mul_ps(quarter, _mm_load_ps(output1)), path1Lanes) : 0.0f;
        path2 = path2Heard ? laneSum(_mm_mul_ps(quarter, _mm_load_ps(output2)), path2Lanes) : 0.0f;
    }
    else
    {
        const __m128 held = holdNoise(s, b, _mm_load_ps(holdStep));
        const __m128 saw = readPairs(sawSlot, p1, readSaw);
        const __m128 p2 = frac4(_mm_add_ps(p1, _mm_load_ps(width)));
        const __m128 pulse = _mm_sub_ps(saw, readPairs(sawSlot, p2, readPulse));
        const __m128 wave = _mm_add_ps(
            _mm_add_ps(_mm_mul_ps(readPairs(waveSlot, p1, readWave), _mm_load_ps(waveGain)), _mm_load_ps(extLeft)),
            _mm_load_ps(extRight));
        const __m128 out = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(saw, _mm_load_ps(sawLevel)),
                                                            _mm_mul_ps(wave, _mm_load_ps(waveLevel))),
                                                 _mm_mul_ps(pulse, _mm_load_ps(pulseLevel))),
                                      _mm_mul_ps(held, _mm_load_ps(noiseLevel)));
        _mm_store_ps(s.oscSawOut, saw);
        _mm_store_ps(s.oscPwmOut, pulse);
        _mm_store_ps(s.oscTriOut, wave);
        _mm_store_ps(s.noiseOut, held);
        _mm_store_ps(s.oscOut, out);

        // The paths add the lanes in oscillator order.
        const __m128 quarter = _mm_mul_ps(constant(laneConstants.quarterLanes), out);
        path1 = laneSum(_mm_mul_ps(quarter, _mm_load_ps(output1)));
        path2 = laneSum(_mm_mul_ps(quarter, _mm_load_ps(output2)));
    }

    advancePhase(s.noteClockPhase, s.noteClockIncrement, s.noteClockWrapped);

    const __m128 increment = _mm_load_ps(s.oscIncrement);
    __m128 next = _mm_add_ps(phase, increment);
    const __m128 wrapped = _mm_cmpge_ps(next, constant(laneConstants.oneLanes));
    // Phases are positive here, so truncation is the floor.
    next = _mm_sub_ps(next, _mm_and_ps(wrapped, _mm_cvtepi32_ps(_mm_cvttps_epi32(next))));
    _mm_store_ps(s.oscPhase, next);
    _mm_store_si128(reinterpret_cast<__m128i*>(s.oscWrapped), _mm_castps_si128(wrapped));

    // Hard sync, upwards, so a synced oscillator can itself be a master.
    // Wrap times are read only here, in the step that computes them: without
    // sync their divisions are skipped.
    if (anySync)
    {
        const float clockIncrement = s.noteClockIncrement;
        s.noteClockWrapTime = clockIncrement > 0.0f ? s.noteClockPhase / clockIncrement : 0.0f;
        _mm_store_ps(s.oscWrapTime, _mm_and_ps(_mm_div_ps(next, increment), _mm_cmpgt_ps(increment, _mm_setzero_ps())));
        for (int o = 0; o < 4; ++o)
        {
            if (s.oscSync[o] != 0.0f && *static_cast<const int32_t*>(s.oscSyncMaster[5][o]) != 0)
            {
                const float t = *static_cast<const float*>(s.oscSyncMaster[2][o]);
                s.oscPhase[o] = frac(t * s.oscIncrement[o]);
                s.oscWrapped[o] = -1;
                s.oscWrapTime[o] = t;
            }
        }
    }
}
