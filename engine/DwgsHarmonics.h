#pragma once

#include <cstdint>

// One harmonic of a stored waveform: harmonic number h and the amplitudes of
// sin(h x) and cos(h x). The record's index in its block is h.
struct DwgsHarmonic
{
    uint32_t harmonic;
    float sineAmplitude;
    float cosineAmplitude;
};
static_assert (sizeof (DwgsHarmonic) == 12, "12-byte records");

constexpr int dwgsNumWaveforms = 57;
constexpr int dwgsRecordsPerWaveform = 8192;

// The 57 blocks of 8192 records, in family order ("ASax" first). Built once,
// on first use, from the compact voicing data in DwgsVoicing.inc; record 0 (the
// constant term) is zero. Thread-safe; the blocks live for the whole process.
const DwgsHarmonic* dwgsHarmonics();

// The waveform's choice name, "ASax" to "LC_TC_MH_T8"; null outside 0-56.
const char* dwgsWaveformName (int waveform);
