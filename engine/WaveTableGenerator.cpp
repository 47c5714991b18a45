#include "engine/WaveTableGenerator.h"

#include "engine/DwgsHarmonics.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

namespace
{
constexpr int length = WaveTableData::tableLength;
constexpr uint32_t mask = length - 1;

void report (const WaveTableGenerator::StatusCallback& status, const char* text)
{
    if (status)
        status (text);
}

// dst[i] += gain * sine[(start + i * h) mod length]: one harmonic read from the
// sine slot at integer phases.
void addHarmonic (float* dst, const float* sine, uint32_t h, uint32_t start, float gain)
{
    for (uint32_t i = 0; i < (uint32_t) length; ++i)
        dst[i] += gain * sine[(start + i * h) & mask];
}

float peakOf (const float* samples)
{
    float peak = 0.0f;
    for (int i = 0; i < length; ++i)
        peak = std::max (peak, std::fabs (samples[i]));
    return peak;
}

// Walks the notes from the top down, adding a slot each time the harmonic
// count grows. addHarmonics (slot, from, to) adds harmonics from..to (already
// capped); point (note, slot) records the slot a note uses.
template <typename Add, typename Point>
void walkNotes (WaveTableData& tables, uint32_t firstSlot, Add addHarmonics, Point point)
{
    const auto& counts = tables.harmonicCounts();
    uint32_t running = firstSlot;
    int32_t k = 1;
    for (int n = WaveTableData::numNotes - 1; n >= 0; --n)
    {
        const int32_t count = counts[(size_t) n];
        if (count > k)
        {
            std::memcpy (tables.slot (running + 1), tables.slot (running), sizeof (float) * length);
            ++running;
            const int32_t from = k + 1;
            const int32_t to = std::min<int32_t> (count, WaveTableData::maxHarmonic);
            if (from <= to)
                addHarmonics (running, from, to);
            k = count;
        }
        point (n, running);
    }
}
} // namespace

void WaveTableGenerator::generateBasicWaves (WaveTableData& tables, const StatusCallback& status)
{
    const uint32_t sineSlot = tables.firstSlotOfFamily (WaveTableData::sineFamily);
    const uint32_t sawFirst = tables.firstSlotOfFamily (WaveTableData::sawFamily);
    const uint32_t triFirst = tables.firstSlotOfFamily (WaveTableData::triangleFamily);
    auto* rows = tables.tables();

    report (status, "Generating Sin Wave...");
    float* sine = tables.slot (sineSlot);
    for (int i = 0; i < length; ++i)
        sine[i] = static_cast<float> (std::sin (i * (2.0 * M_PI / length)));
    const float sinePeak = peakOf (sine);
    for (int i = 0; i < length; ++i)
        sine[i] /= sinePeak;

    report (status, "Generating Saw/Tri Waves...");
    std::memcpy (tables.slot (sawFirst), sine, sizeof (float) * length);
    std::memcpy (tables.slot (triFirst), sine, sizeof (float) * length);

    // The triangle's slots are built in the same walk, one slot behind the
    // sawtooth's in step; its own running slot follows the sawtooth's offset.
    float sawPeak = 0.0f, triPeak = 0.0f;
    walkNotes (
        tables, sawFirst,
        [&] (uint32_t sawSlot, int32_t from, int32_t to)
        {
            const uint32_t triSlot = triFirst + (sawSlot - sawFirst);
            std::memcpy (tables.slot (triSlot), tables.slot (triSlot - 1), sizeof (float) * length);
            float* saw = tables.slot (sawSlot);
            float* tri = tables.slot (triSlot);
            for (int32_t h = from; h <= to; ++h)
            {
                // -S(((i + 4096) mod N) * h) = (-1)^(h+1) sin(h x)
                const uint32_t start = (uint32_t (length / 2) * uint32_t (h)) & mask;
                addHarmonic (saw, sine, uint32_t (h), start, -1.0f / float (h));
                if ((h & 1) != 0 && h >= 3)
                {
                    // sin x - sin 3x / 9 + sin 5x / 25 - ...
                    const float sign = (h % 4 == 3) ? -1.0f : 1.0f;
                    addHarmonic (tri, sine, uint32_t (h), start, -sign / (float (h) * float (h)));
                }
            }
            sawPeak = std::max (sawPeak, peakOf (saw));
            triPeak = std::max (triPeak, peakOf (tri));
        },
        [&] (int note, uint32_t sawSlot)
        {
            rows[WaveTableData::sawFamily][note] = tables.slot (sawSlot);
            rows[WaveTableData::triangleFamily][note] = tables.slot (triFirst + (sawSlot - sawFirst));
            rows[WaveTableData::sineFamily][note] = tables.slot (sineSlot);
        });

    // One factor per family; a set with no slot beyond the fundamental keeps level 1.
    const float sawGain = sawPeak > 0.0f ? 1.0f / sawPeak : 1.0f;
    const float triGain = triPeak > 0.0f ? 1.0f / triPeak : 1.0f;
    const uint32_t d = tables.numDistinctHarmonicCounts();
    for (uint32_t s = 0; s < d; ++s)
    {
        float* saw = tables.slot (sawFirst + s);
        float* tri = tables.slot (triFirst + s);
        for (int i = 0; i < length; ++i)
        {
            saw[i] *= sawGain;
            tri[i] *= triGain;
        }
    }
}

void WaveTableGenerator::generateDwgsWaves (WaveTableData& tables, const StatusCallback& status)
{
    const float* sine = tables.slot (tables.firstSlotOfFamily (WaveTableData::sineFamily));
    const DwgsHarmonic* records = dwgsHarmonics();
    auto* rows = tables.tables();

    // Each family writes only its own slots and pointer row.
    auto buildFamily = [&] (int s)
    {
        char text[256];
        std::snprintf (text, sizeof (text), "Generating DWGS %d ...", s);
        report (status, text);

        const DwgsHarmonic* block = records + size_t (s) * dwgsRecordsPerWaveform;
        const int family = WaveTableData::firstStoredFamily + s;
        const uint32_t first = tables.firstSlotOfFamily (family);

        // sin(h x) * A + cos(h x) * B; the cosine reads a quarter period on.
        auto addTerm = [sine] (float* dst, const DwgsHarmonic& r)
        {
            if (r.sineAmplitude != 0.0f)
                addHarmonic (dst, sine, r.harmonic, 0, r.sineAmplitude);
            if (r.cosineAmplitude != 0.0f)
                addHarmonic (dst, sine, r.harmonic, uint32_t (length / 4), r.cosineAmplitude);
        };

        std::memset (tables.slot (first), 0, sizeof (float) * length);
        addTerm (tables.slot (first), block[1]);
        walkNotes (
            tables, first,
            [&] (uint32_t slot, int32_t from, int32_t to)
            {
                for (int32_t h = from; h <= to; ++h)
                    addTerm (tables.slot (slot), block[h]);
            },
            [&] (int note, uint32_t slot) { rows[family][note] = tables.slot (slot); });
    };

    // The families are independent: spread them over the cores, which turns
    // a first start's seconds of generation into a fraction.
    std::atomic<int> next { 0 };
    auto work = [&]
    {
        for (int s = next++; s < WaveTableData::numStoredWaveforms; s = next++)
            buildFamily (s);
    };
    const unsigned helpers = std::min (std::max (std::thread::hardware_concurrency(), 1u), 8u) - 1;
    std::vector<std::thread> pool;
    for (unsigned i = 0; i < helpers; ++i)
    {
        try
        {
            pool.emplace_back (work);
        }
        catch (const std::system_error&) // no more threads: the rest runs here
        {
            break;
        }
    }
    work();
    for (auto& t : pool)
        t.join();
}
