#include "engine/DwgsHarmonics.h"

#include <cmath>
#include <memory>

namespace
{
// Compact voicing of one stored waveform: harmonics 1 to 64 given one by one,
// then a power-law tail up to lastHarmonic with a hashed phase. Written by
// tools/dwgs/make_dwgs_voicing.py, which also holds each waveform's recipe.
constexpr int explicitHarmonics = 64;

struct DwgsVoicing
{
    const char* name;
    float sine[explicitHarmonics];
    float cosine[explicitHarmonics];
    float tailLevel;  // amplitude of an odd harmonic at h = 64
    float tailSlope;  // amplitude falls as (64 / h)^slope
    float evenWeight; // even harmonics of the tail are scaled by this
    float phaseStart; // phase = start + step * h + jitter * 2 pi * hash(seed, h)
    float phaseStep;
    float phaseJitter;
    uint32_t seed;
    uint32_t lastHarmonic;
};

#include "engine/DwgsVoicing.inc"

static_assert (sizeof (dwgsVoicing) / sizeof (dwgsVoicing[0]) == dwgsNumWaveforms);

// Must match hash_unit() in the generator script.
double hashUnit (uint32_t seed, uint32_t h)
{
    uint32_t x = h * 0x9E3779B1u + seed * 0x85EBCA77u;
    x ^= x >> 15;
    x *= 0x2C1B3C6Du;
    x ^= x >> 12;
    x *= 0x297A2D39u;
    x ^= x >> 15;
    return x / 4294967296.0;
}

std::unique_ptr<DwgsHarmonic[]> expand()
{
    auto records = std::make_unique<DwgsHarmonic[]> (size_t (dwgsNumWaveforms) * dwgsRecordsPerWaveform);
    for (int s = 0; s < dwgsNumWaveforms; ++s)
    {
        const DwgsVoicing& v = dwgsVoicing[s];
        DwgsHarmonic* block = records.get() + size_t (s) * dwgsRecordsPerWaveform;
        for (uint32_t h = 0; h < (uint32_t) dwgsRecordsPerWaveform; ++h)
        {
            block[h] = { h, 0.0f, 0.0f };
            if (h == 0)
                continue;
            if (h <= (uint32_t) explicitHarmonics)
            {
                block[h].sineAmplitude = v.sine[h - 1];
                block[h].cosineAmplitude = v.cosine[h - 1];
            }
            else if (h <= v.lastHarmonic && v.tailLevel != 0.0f)
            {
                const double weight = (h % 2 == 0) ? v.evenWeight : 1.0;
                const double amplitude = v.tailLevel * weight * std::pow (double (explicitHarmonics) / h, v.tailSlope);
                const double phase = v.phaseStart + double (v.phaseStep) * h + v.phaseJitter * 2.0 * M_PI * hashUnit (v.seed, h);
                block[h].sineAmplitude = float (amplitude * std::cos (phase));
                block[h].cosineAmplitude = float (amplitude * std::sin (phase));
            }
        }
    }
    return records;
}
} // namespace

const DwgsHarmonic* dwgsHarmonics()
{
    static const std::unique_ptr<DwgsHarmonic[]> records = expand();
    return records.get();
}

const char* dwgsWaveformName (int waveform)
{
    return waveform >= 0 && waveform < dwgsNumWaveforms ? dwgsVoicing[waveform].name : nullptr;
}
