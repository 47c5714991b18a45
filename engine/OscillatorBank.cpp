#include "engine/OscillatorBank.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace oscillator_bank_detail
{
constexpr float noiseScale = 0.95f / 2147483648.0f;
const LaneConstants laneConstants { { 1.0f, 1.0f, 1.0f, 1.0f },
                                    { 0.25f, 0.25f, 0.25f, 0.25f },
                                    { 8192.0f, 8192.0f, 8192.0f, 8192.0f },
                                    { noiseScale, noiseScale, noiseScale, noiseScale },
                                    { -1.0e9f, -1.0e9f, -1.0e9f, -1.0e9f },
                                    { 1.0e9f, 1.0e9f, 1.0e9f, 1.0e9f },
                                    { tableMask, tableMask, tableMask, tableMask },
                                    { 1, 1, 1, 1 } };
}

namespace
{
using namespace oscillator_bank_detail;

// The five output fields a modulation source may read, one after the other.
static_assert(offsetof(DspState, oscTriOut) == offsetof(DspState, oscSawOut) + 16
              && offsetof(DspState, oscPwmOut) == offsetof(DspState, oscSawOut) + 32
              && offsetof(DspState, noiseOut) == offsetof(DspState, oscSawOut) + 48
              && offsetof(DspState, oscOut) == offsetof(DspState, oscSawOut) + 64);

// Distance in floats between two addresses that need not share an object.
std::ptrdiff_t offsetInFloats(const float* p, const float* base)
{
    return static_cast<std::ptrdiff_t>(reinterpret_cast<std::uintptr_t>(p) - reinterpret_cast<std::uintptr_t>(base))
           / static_cast<std::ptrdiff_t>(sizeof(float));
}

// Not-a-number ends at the lower limit, so an index is always valid.
float clampPitch(float x) { return x > 0.0f ? (x < 172.0f ? x : 172.0f) : 0.0f; }

float readScalar(const float* table, float p)
{
    const float position = static_cast<float>(tableLength) * p;
    const int whole = static_cast<int>(position);
    const int j = whole & tableMask;
    const float u = position - static_cast<float>(whole);
    return table[j] + (table[(j + 1) & tableMask] - table[j]) * u;
}

}

void OscillatorBank::refreshReadOutputs(DspState& s)
{
    const float* first = s.oscSawOut;
    unsigned lanes = 0;
    for (int k = 0; k < 8; ++k)
    {
        const std::ptrdiff_t d1 = offsetInFloats(s.modSource1[k], first), d2 = offsetInFloats(s.modSource2[k], first);
        if (d1 >= 0 && d1 < 20)
            lanes |= 1u << (d1 & 3);
        if (d2 >= 0 && d2 < 20)
            lanes |= 1u << (d2 & 3);
    }
    readBySource = lanes;
    if ((lanes & ~complete) == 0)
        return;
    if (noiseUnsettled)
        settleNoise(s);
    for (int o = 0; o < 4; ++o)
        if (((lanes & ~complete) >> o) & 1u)
            computeLane(s, o);
    complete |= lanes;
}

void OscillatorBank::computeLane(DspState& s, int o) const
{
    if (sawSlot[o] == nullptr)
        return; // no step has run yet: the outputs are still their reset values
    const float saw = readScalar(sawSlot[o], lastP1[o]);
    const float pulse = saw - readScalar(sawSlot[o], frac(lastP1[o] + width[o]));
    const float wave = readScalar(waveSlot[o], lastP1[o]) * waveGain[o] + extLeft[o] + extRight[o];
    const float noise = s.noiseHeld[o];
    s.oscSawOut[o] = saw;
    s.oscPwmOut[o] = pulse;
    s.oscTriOut[o] = wave;
    s.noiseOut[o] = noise;
    s.oscOut[o] = saw * sawLevel[o] + wave * waveLevel[o] + pulse * pulseLevel[o] + noise * noiseLevel[o];
}

// Every skipped step would have held (the hold step is 1 and the counter
// never negative) and subtracted one again: that leaves the counter the same
// after one step as after many, and the held value that of the latest step.
void OscillatorBank::settleNoise(DspState& s)
{
    noiseUnsettled = false;
    const __m128 one = _mm_set1_ps(1.0f);
    _mm_store_ps(s.noiseHoldCounter, _mm_sub_ps(_mm_add_ps(_mm_load_ps(s.noiseHoldCounter), one), one));
    _mm_store_ps(s.noiseHeld, noiseValue(_mm_load_si128(reinterpret_cast<const __m128i*>(s.noiseStateB))));
}

ZAL_INLINE void OscillatorBank::chooseWork(__m128 saw, __m128 wave, __m128 pulse, __m128 noise, __m128 out1, __m128 out2,
                                           bool inputsTame)
{
    const __m128 zero = _mm_setzero_ps();
    const auto nonZero = [zero](__m128 x) { return static_cast<unsigned>(_mm_movemask_ps(_mm_cmpneq_ps(x, zero))); };

    // A read whose level is zero, or whose oscillator feeds neither path,
    // cannot reach the output.
    const unsigned heard1 = nonZero(out1), heard2 = nonZero(out2);
    const unsigned heard = heard1 | heard2;
    const unsigned sawOn = nonZero(saw), waveOn = nonZero(wave), pulseOn = nonZero(pulse);
    readSaw = readBySource | (heard & (sawOn | pulseOn));
    readPulse = readBySource | (heard & pulseOn);
    readWave = readBySource | (heard & waveOn);

    lean = readBySource == 0 && inputsTame;
    if (!lean)
    {
        complete = readSaw & readPulse & readWave;
        return;
    }
    complete = 0;
    sawHeard = (heard & sawOn) != 0;
    waveHeard = (heard & waveOn) != 0;
    pulseHeard = (heard & pulseOn) != 0;
    noiseHeard = (heard & nonZero(noise)) != 0;
    path1Heard = heard1 != 0;
    path2Heard = heard2 != 0;
    path1Lanes = heard1;
    path2Lanes = heard2;
}

// Set-ups that run only when their inputs change stay out of the way of
// the common path, which then needs no spills.
#if defined(__GNUC__)
#define ZAL_OUT_OF_LINE __attribute__((noinline))
#else
#define ZAL_OUT_OF_LINE
#endif

namespace
{
__m128i bitsOf(const float* lanes) { return _mm_castps_si128(_mm_load_ps(lanes)); }
__m128i bitsOf(const int32_t* lanes) { return _mm_load_si128(reinterpret_cast<const __m128i*>(lanes)); }
__m128i modulationBits(const float* lanes) { return _mm_castps_si128(modulationLanes(lanes)); }

int32_t bitsOf(float x)
{
    int32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

__m128i scalarKey(const DspState& s, int oversampling)
{
    return _mm_setr_epi32(bitsOf(s.pitch), bitsOf(s.modMasterPitch), oversampling,
                          static_cast<int32_t>(s.pitchTableGeneration));
}

__m128i levelScalarKey(const DspState& s, unsigned readBySource, bool inputsTame)
{
    return _mm_setr_epi32(bitsOf(s.modNoiseLevel), bitsOf(s.modOsc4PwmPhase), static_cast<int32_t>(readBySource),
                          inputsTame ? 1 : 0);
}
}

// Compared as bits, so that equal inputs give equal results whatever they
// hold (a not-a-number, a zero of either sign).
ZAL_INLINE bool OscillatorBank::samePitchInputs(const DspState& s, const float* noteIncrement, const float* fineTune,
                                                int oversampling) const
{
    const auto same = [this](int row, __m128i x) {
        return _mm_cmpeq_epi32(x, _mm_load_si128(reinterpret_cast<const __m128i*>(pitchKey[row])));
    };
    const __m128i all = _mm_and_si128(
        _mm_and_si128(_mm_and_si128(same(0, bitsOf(s.oscSemi)), same(1, bitsOf(s.oscTune))),
                      _mm_and_si128(same(2, modulationBits(s.modPitch)), same(3, bitsOf(s.oscWaveTable)))),
        same(4, scalarKey(s, oversampling)));
    return _mm_movemask_epi8(all) == 0xffff && noteIncrement == keyNoteIncrement && fineTune == keyFineTune;
}

// Pitches, increments and wave families of the oscillators and the note clock.
ZAL_OUT_OF_LINE void OscillatorBank::setUpPitches(DspState& s, const float* noteIncrement, const float* fine,
                                                  int oversampling)
{
    const auto keep = [this](int row, __m128i x) { _mm_store_si128(reinterpret_cast<__m128i*>(pitchKey[row]), x); };
    keep(0, bitsOf(s.oscSemi));
    keep(1, bitsOf(s.oscTune));
    keep(2, modulationBits(s.modPitch));
    keep(3, bitsOf(s.oscWaveTable));
    keep(4, scalarKey(s, oversampling));
    keyNoteIncrement = noteIncrement;
    keyFineTune = fine;

    const float perStep = 1.0f / static_cast<float>(oversampling);
    s.noteClockPitch = clampPitch(s.pitch);
    s.noteClockPitchInt = static_cast<int32_t>(s.noteClockPitch);
    s.noteClockIncrement = noteIncrement[s.noteClockPitchInt]
                           * fine[static_cast<int>(128.0f * (s.noteClockPitch - static_cast<float>(s.noteClockPitchInt))) & 127]
                           * perStep;

    const __m128 zero = _mm_setzero_ps();
    const auto load = [](const float* lanes) { return _mm_load_ps(lanes); };

    // Pitches: clamped to 0..172 (not-a-number gives 0), integer and fraction.
    const __m128 sum = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_set1_ps(s.pitch), load(s.oscSemi)), load(s.oscTune)),
                                             _mm_set1_ps(s.modMasterPitch)),
                                  modulationLanes(s.modPitch));
    const __m128 pitch = _mm_min_ps(_mm_max_ps(sum, zero), _mm_set1_ps(172.0f));
    const __m128i pitchInt = _mm_cvttps_epi32(pitch);
    const __m128 pitchFrac = _mm_sub_ps(pitch, _mm_cvtepi32_ps(pitchInt));
    _mm_store_ps(s.oscPitch, pitch);
    _mm_store_si128(reinterpret_cast<__m128i*>(s.oscPitchInt), pitchInt);
    _mm_store_ps(s.oscPitchFrac, pitchFrac);
    alignas(16) int32_t fineIndex[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(fineIndex),
                    _mm_and_si128(_mm_cvttps_epi32(_mm_mul_ps(_mm_set1_ps(128.0f), pitchFrac)), _mm_set1_epi32(127)));
    // Wave families clamped to 0..59 on all lanes at once (exact in floats).
    _mm_store_si128(reinterpret_cast<__m128i*>(family),
                    _mm_cvttps_epi32(_mm_min_ps(
                        _mm_max_ps(_mm_cvtepi32_ps(_mm_load_si128(reinterpret_cast<const __m128i*>(s.oscWaveTable))), zero),
                        _mm_set1_ps(59.0f))));
    for (int o = 0; o < 4; ++o)
        s.oscIncrement[o] = noteIncrement[s.oscPitchInt[o]] * fine[fineIndex[o]] * perStep;
}

// Compared as bits, as the pitch inputs are.
ZAL_INLINE bool OscillatorBank::sameLevelInputs(const DspState& s, bool inputsTame) const
{
    const auto same = [this](int row, __m128i x) {
        return _mm_cmpeq_epi32(x, _mm_load_si128(reinterpret_cast<const __m128i*>(levelKey[row])));
    };
    __m128i all = same(10, levelScalarKey(s, readBySource, inputsTame));
    all = _mm_and_si128(all, same(0, bitsOf(s.oscSawLevel)));
    all = _mm_and_si128(all, same(1, modulationBits(s.modSawLevel)));
    all = _mm_and_si128(all, same(2, bitsOf(s.oscTriLevel)));
    all = _mm_and_si128(all, same(3, modulationBits(s.modTriLevel)));
    all = _mm_and_si128(all, same(4, bitsOf(s.oscPwmLevel)));
    all = _mm_and_si128(all, same(5, modulationBits(s.modPwmLevel)));
    all = _mm_and_si128(all, same(6, bitsOf(s.noiseLevel)));
    all = _mm_and_si128(all, same(7, bitsOf(s.noiseLoFi)));
    all = _mm_and_si128(all, same(8, bitsOf(s.oscOutput1)));
    all = _mm_and_si128(all, same(9, bitsOf(s.oscOutput2)));
    return _mm_movemask_epi8(all) == 0xffff;
}

// Levels, noise hold steps and paths, and from them the work the steps do.
ZAL_OUT_OF_LINE void OscillatorBank::setUpLevels(const DspState& s, bool inputsTame)
{
    const auto keep = [this](int row, __m128i x) { _mm_store_si128(reinterpret_cast<__m128i*>(levelKey[row]), x); };
    keep(0, bitsOf(s.oscSawLevel));
    keep(1, modulationBits(s.modSawLevel));
    keep(2, bitsOf(s.oscTriLevel));
    keep(3, modulationBits(s.modTriLevel));
    keep(4, bitsOf(s.oscPwmLevel));
    keep(5, modulationBits(s.modPwmLevel));
    keep(6, bitsOf(s.noiseLevel));
    keep(7, bitsOf(s.noiseLoFi));
    keep(8, bitsOf(s.oscOutput1));
    keep(9, bitsOf(s.oscOutput2));
    keep(10, levelScalarKey(s, readBySource, inputsTame));

    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
    const auto clampUnit4 = [&](__m128 x) { return _mm_min_ps(_mm_max_ps(x, zero), one); };
    const auto load = [](const float* lanes) { return _mm_load_ps(lanes); };

    // Only oscillator 4 has noise modulation; the others add zero.
    const __m128 osc4Noise = _mm_setr_ps(0.0f, 0.0f, 0.0f, s.modNoiseLevel);
    const __m128 osc4LoFi = _mm_setr_ps(0.0f, 0.0f, 0.0f, s.modOsc4PwmPhase);
    const __m128 saw = clampUnit4(_mm_add_ps(load(s.oscSawLevel), modulationLanes(s.modSawLevel)));
    const __m128 wave = clampUnit4(_mm_add_ps(load(s.oscTriLevel), modulationLanes(s.modTriLevel)));
    const __m128 pulse = clampUnit4(_mm_add_ps(load(s.oscPwmLevel), modulationLanes(s.modPwmLevel)));
    _mm_store_ps(sawLevel, saw);
    _mm_store_ps(waveLevel, wave);
    _mm_store_ps(pulseLevel, pulse);
    const __m128 noise = clampUnit4(_mm_add_ps(load(s.noiseLevel), osc4Noise));
    _mm_store_ps(noiseLevel, noise);
    const __m128 lofi = clampUnit4(_mm_add_ps(load(s.noiseLoFi), osc4LoFi));
    _mm_store_ps(holdStep, _mm_div_ps(one, _mm_add_ps(one, _mm_mul_ps(_mm_set1_ps(39.0f), lofi))));
    const __m128 out1 = load(s.oscOutput1), out2 = load(s.oscOutput2);
    _mm_store_ps(output1, out1);
    _mm_store_ps(output2, out2);

    chooseWork(saw, wave, pulse, noise, out1, out2, inputsTame);
}

void OscillatorBank::setUp(DspState& s, const WaveTableRow* waves, const float* noteIncrement, const float* fine,
                           int oversampling, float inputLeft, float inputRight)
{
    if (!samePitchInputs(s, noteIncrement, fine, oversampling))
        setUpPitches(s, noteIncrement, fine, oversampling);
    // Table rows are looked up every time: the shared set they point into is
    // not this bank's to track.
    for (int o = 0; o < 4; ++o)
    {
        const int n = s.oscPitchInt[o];
        sawSlot[o] = waves[0][n];
        waveSlot[o] = waves[family[o]][n];
    }

    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
    const auto load = [](const float* lanes) { return _mm_load_ps(lanes); };

    // Pulse width: max(0, w), and 0 from 1 up.
    const __m128 w = _mm_max_ps(_mm_add_ps(_mm_add_ps(load(s.oscPwmWidth), modulationLanes(s.modPwmPhase)),
                                           _mm_set1_ps(s.modMasterPwmWidth)),
                                zero);
    _mm_store_ps(width, _mm_and_ps(w, _mm_cmplt_ps(w, one)));

    _mm_store_ps(waveGain, load(s.oscWaveGain));
    _mm_store_ps(extLeft, _mm_mul_ps(_mm_set1_ps(inputLeft), load(s.oscExtLeftGain)));
    _mm_store_ps(extRight, _mm_mul_ps(_mm_set1_ps(inputRight), load(s.oscExtRightGain)));
    // Lean steps need every lane's value finite. The tables are, levels are
    // clamped, and far below 1e30 the external inputs cannot overflow a sum.
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    const __m128 bound = _mm_set1_ps(1.0e30f);
    const bool inputsTame = _mm_movemask_ps(_mm_and_ps(_mm_cmplt_ps(_mm_and_ps(_mm_load_ps(extLeft), magnitude), bound),
                                                       _mm_cmplt_ps(_mm_and_ps(_mm_load_ps(extRight), magnitude), bound)))
                            == 15;
    if (!sameLevelInputs(s, inputsTame))
        setUpLevels(s, inputsTame);
    anySync = _mm_movemask_ps(_mm_cmpneq_ps(load(s.oscSync), zero)) != 0;
    noFm = _mm_movemask_ps(_mm_cmpneq_ps(modulationLanes(s.modFm), zero)) == 0;

    // Lo-fi noise holds some steps; without it every step holds.
    const bool quiet = lean && !noiseHeard && _mm_movemask_ps(_mm_cmpeq_ps(load(holdStep), one)) == 15;
    if (!quiet && noiseUnsettled)
        settleNoise(s);
    noiseQuiet = quiet;
    noiseUnsettled = noiseUnsettled || quiet;
}
