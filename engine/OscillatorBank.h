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
// and levels, and which table reads can reach the output or a modulation
// source; step() runs one oversampled step: reads, noise, mix, phases and
// hard sync. All voice state stays in DspState, where the routing points.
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
    void computeLane(DspState& s, int o) const;

    const float* sawSlot[4] {};
    const float* waveSlot[4] {};
    alignas(16) float width[4] {};
    alignas(16) float sawLevel[4] {}, waveLevel[4] {}, pulseLevel[4] {}, noiseLevel[4] {};
    alignas(16) float holdStep[4] {};
    alignas(16) float waveGain[4] {}, extLeft[4] {}, extRight[4] {};
    alignas(16) float output1[4] {}, output2[4] {};
    alignas(16) float lastP1[4] {}, lastP2[4] {}; // read positions of the latest step
    unsigned readSaw = 0, readPulse = 0, readWave = 0; // lanes whose reads matter (bit per lane)
    unsigned readBySource = 0; // lanes a modulation source reads
    unsigned complete = 0;     // lanes whose outputs of the latest step are all computed
    bool anySync = false;
};

// The step runs inside the render's oversampled loop, so it is inline.
namespace oscillator_bank_detail
{
constexpr int tableLength = 8192;
constexpr int tableMask = tableLength - 1;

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
    const __m128 valid = _mm_and_ps(_mm_cmpgt_ps(x, _mm_set1_ps(-1.0e9f)), _mm_cmplt_ps(x, _mm_set1_ps(1.0e9f)));
    __m128i whole = _mm_cvttps_epi32(x);
    whole = _mm_add_epi32(whole, _mm_castps_si128(_mm_cmpgt_ps(_mm_cvtepi32_ps(whole), x)));
    const __m128 f = _mm_sub_ps(x, _mm_cvtepi32_ps(whole));
    return _mm_and_ps(_mm_and_ps(f, _mm_cmplt_ps(f, _mm_set1_ps(1.0f))), valid);
}

// Table read at positions p (0 <= p < 1) on the lanes of `lanes`, 0 on the
// others: j = trunc(8192 p), u = 8192 p - j, T[j] + (T[j + 1] - T[j]) u.
struct Read
{
    __m128 value, fraction;
    __m128i index;
};

ZAL_INLINE float readLane(const float* slot, int32_t j, float u)
{
    const float a = slot[j];
    return a + (slot[(j + 1) & tableMask] - a) * u;
}

ZAL_INLINE Read read4(const float* const* slots, __m128 p, unsigned lanes)
{
    const __m128 position = _mm_mul_ps(_mm_set1_ps(static_cast<float>(tableLength)), p);
    const __m128i whole = _mm_cvttps_epi32(position);
    Read r;
    r.fraction = _mm_sub_ps(position, _mm_cvtepi32_ps(whole));
    r.index = _mm_and_si128(whole, _mm_set1_epi32(tableMask));
    if (lanes == 0)
    {
        r.value = _mm_setzero_ps();
        return r;
    }
    alignas(16) int32_t j[4];
    alignas(16) float u[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(j), r.index);
    _mm_store_ps(u, r.fraction);
    // Scalar reads: SSE2 has no gather. Built from registers, not memory,
    // so that no wide load waits on four narrow stores.
    const float v0 = (lanes & 1u) != 0 ? readLane(slots[0], j[0], u[0]) : 0.0f;
    const float v1 = (lanes & 2u) != 0 ? readLane(slots[1], j[1], u[1]) : 0.0f;
    const float v2 = (lanes & 4u) != 0 ? readLane(slots[2], j[2], u[2]) : 0.0f;
    const float v3 = (lanes & 8u) != 0 ? readLane(slots[3], j[3], u[3]) : 0.0f;
    r.value = _mm_setr_ps(v0, v1, v2, v3);
    return r;
}

// Adds one step to a phase and wraps with floor, so increments of one or
// more (high pitches without oversampling) still leave 0 <= phase < 1.
inline void advancePhase(float& phase, float increment, int32_t& wrapped, float& wrapTime, bool wantWrapTime)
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
    if (wantWrapTime)
        wrapTime = increment > 0.0f ? phase / increment : 0.0f;
}
}

ZAL_INLINE void OscillatorBank::step(DspState& s, float& path1, float& path2)
{
    using namespace oscillator_bank_detail;
    const __m128 phase = _mm_load_ps(s.oscPhase);
    const __m128 p1 = frac4(_mm_add_ps(phase, _mm_load_ps(s.modFm)));
    const __m128 p2 = frac4(_mm_add_ps(p1, _mm_load_ps(width)));
    _mm_store_ps(lastP1, p1);
    _mm_store_ps(lastP2, p2);

    const Read sawRead = read4(sawSlot, p1, readSaw);
    _mm_store_si128(reinterpret_cast<__m128i*>(s.oscReadIndex), sawRead.index);
    _mm_store_ps(s.oscReadFraction, sawRead.fraction);
    const __m128 saw = sawRead.value;
    const __m128 pulse = _mm_sub_ps(saw, read4(sawSlot, p2, readPulse).value);
    const __m128 wave = _mm_add_ps(_mm_add_ps(_mm_mul_ps(read4(waveSlot, p1, readWave).value, _mm_load_ps(waveGain)),
                                              _mm_load_ps(extLeft)),
                                   _mm_load_ps(extRight));

    // Noise runs on every lane whatever its level, so that the sequence
    // never depends on the levels.
    __m128i a = _mm_load_si128(reinterpret_cast<const __m128i*>(s.noiseStateA));
    __m128i b = _mm_load_si128(reinterpret_cast<const __m128i*>(s.noiseStateB));
    a = _mm_xor_si128(a, b);
    b = _mm_add_epi32(b, a);
    _mm_store_si128(reinterpret_cast<__m128i*>(s.noiseStateA), a);
    _mm_store_si128(reinterpret_cast<__m128i*>(s.noiseStateB), b);
    const __m128 raw = _mm_mul_ps(_mm_cvtepi32_ps(b), _mm_set1_ps(0.95f / 2147483648.0f));
    __m128 counter = _mm_add_ps(_mm_load_ps(s.noiseHoldCounter), _mm_load_ps(holdStep));
    const __m128 hold = _mm_cmpge_ps(counter, _mm_set1_ps(1.0f));
    const __m128 held = _mm_or_ps(_mm_and_ps(hold, raw), _mm_andnot_ps(hold, _mm_load_ps(s.noiseHeld)));
    counter = _mm_or_ps(_mm_and_ps(hold, _mm_sub_ps(counter, _mm_set1_ps(1.0f))), _mm_andnot_ps(hold, counter));
    _mm_store_ps(s.noiseHoldCounter, counter);
    _mm_store_ps(s.noiseHeld, held);

    const __m128 out = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(saw, _mm_load_ps(sawLevel)),
                                                        _mm_mul_ps(wave, _mm_load_ps(waveLevel))),
                                             _mm_mul_ps(pulse, _mm_load_ps(pulseLevel))),
                                  _mm_mul_ps(held, _mm_load_ps(noiseLevel)));
    _mm_store_ps(s.oscSawOut, saw);
    _mm_store_ps(s.oscPwmOut, pulse);
    _mm_store_ps(s.oscTriOut, wave);
    _mm_store_ps(s.noiseOut, held);
    _mm_store_ps(s.oscOut, out);
    complete = readSaw & readPulse & readWave;

    // The paths add the lanes in oscillator order.
    const __m128 quarter = _mm_mul_ps(_mm_set1_ps(0.25f), out);
    alignas(16) float c1[4], c2[4];
    _mm_store_ps(c1, _mm_mul_ps(quarter, _mm_load_ps(output1)));
    _mm_store_ps(c2, _mm_mul_ps(quarter, _mm_load_ps(output2)));
    path1 = 0.0f + c1[0] + c1[1] + c1[2] + c1[3];
    path2 = 0.0f + c2[0] + c2[1] + c2[2] + c2[3];

    // Wrap times are read only by hard sync, in the step that computes them:
    // without sync their divisions are skipped.
    advancePhase(s.noteClockPhase, s.noteClockIncrement, s.noteClockWrapped, s.noteClockWrapTime, anySync);

    const __m128 increment = _mm_load_ps(s.oscIncrement);
    __m128 next = _mm_add_ps(phase, increment);
    const __m128 wrapped = _mm_cmpge_ps(next, _mm_set1_ps(1.0f));
    // Phases are positive here, so truncation is the floor.
    next = _mm_sub_ps(next, _mm_and_ps(wrapped, _mm_cvtepi32_ps(_mm_cvttps_epi32(next))));
    _mm_store_ps(s.oscPhase, next);
    _mm_store_si128(reinterpret_cast<__m128i*>(s.oscWrapped), _mm_castps_si128(wrapped));

    // Hard sync, upwards, so a synced oscillator can itself be a master.
    if (anySync)
    {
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
