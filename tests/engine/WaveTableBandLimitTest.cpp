#include "engine/WaveTableGenerator.h"
#include "support/Sanitizers.h"
#include "support/SharedWaveTables.h"
#include "support/HarmonicAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
constexpr int length = WaveTableData::tableLength;

// Far below the quietest harmonic a slot should hold, far above float noise.
constexpr double silent = 1.0e-6;

constexpr int storedFamilyStride = zalSanitizedBuild ? 7 : 1; // sanitizer runs sample the stored families

double peakOf (const float* slot)
{
    double peak = 0.0;
    for (int i = 0; i < length; ++i)
        peak = std::max (peak, (double) std::fabs (slot[i]));
    return peak;
}

// Guards against aliasing: a slot holding a harmonic above half the sample
// rate at the notes that use it, or missing harmonics it should hold.
TEST (WaveTableBandLimit, NoHarmonicAboveNyquistAtAnyNote)
{
    ZAL_SKIP_HEAVY_UNDER_THREAD_SANITIZER();
    const WaveTableData& tables = zal::test::sharedWaveTables();
    const auto& counts = tables.harmonicCounts();
    const double nyquist = tables.buildRate() / 2.0;

    for (int n = 0; n < WaveTableData::numNotes; ++n)
    {
        const double fundamental = 440.0 * std::pow (2.0, (n - 69) / 12.0);
        ASSERT_TRUE (counts[(size_t) n] == 1 || counts[(size_t) n] * fundamental <= nyquist) << "note " << n;
    }

    for (int f = 0; f < WaveTableData::numFamilies; ++f)
    {
        if (f >= WaveTableData::firstStoredFamily && (f - WaveTableData::firstStoredFamily) % storedFamilyStride != 0)
            continue;
        const float* previous = nullptr;
        for (int n = WaveTableData::numNotes - 1; n >= 0; --n)
        {
            const float* slot = tables.table (f, n);
            if (slot == previous)
                continue;
            previous = slot;
            const int allowed = f == WaveTableData::sineFamily ? 1 : counts[(size_t) n];
            const auto amplitudes = zal::test::harmonicAmplitudes (slot, length);
            for (int h = allowed + 1; h <= length / 2; ++h)
                ASSERT_LT (amplitudes[(size_t) h], silent) << "family " << f << " note " << n << " harmonic " << h;
            if (f == WaveTableData::sawFamily || f == WaveTableData::sineFamily)
            {
                ASSERT_GT (amplitudes[(size_t) allowed], 10 * silent) << "family " << f << " note " << n;
            }
        }
    }
}

// Guards against wrong series: the sawtooth must fall as 1/h over every
// harmonic, the triangle hold odd harmonics at 1/h^2 only, and each family
// share one gain so its loudest slot peaks at exactly 1.
TEST (WaveTableBandLimit, SawtoothTriangleAndSineShapes)
{
    const WaveTableData& tables = zal::test::sharedWaveTables();
    const float* sine = tables.table (WaveTableData::sineFamily, 0);
    EXPECT_EQ (sine[0], 0.0f);
    EXPECT_EQ (sine[2048], 1.0f);
    EXPECT_EQ (sine[6144], -1.0f);

    const auto saw = zal::test::harmonicAmplitudes (tables.table (WaveTableData::sawFamily, 0), length);
    const auto tri = zal::test::harmonicAmplitudes (tables.table (WaveTableData::triangleFamily, 0), length);
    for (int h = 1; h <= 2696; ++h)
    {
        ASSERT_NEAR (saw[(size_t) h], saw[1] / h, 1.0e-6) << h;
        if (h % 2 == 1)
        {
            ASSERT_NEAR (tri[(size_t) h], tri[1] / (h * h), 1.0e-6) << h;
        }
        else
        {
            ASSERT_LT (tri[(size_t) h], silent) << h;
        }
    }

    for (int f : { WaveTableData::sawFamily, WaveTableData::triangleFamily })
    {
        double loudest = 0.0, quietest = 2.0;
        for (uint32_t s = 0; s < tables.numDistinctHarmonicCounts(); ++s)
        {
            const double peak = peakOf (tables.slot (tables.firstSlotOfFamily (f) + s));
            loudest = std::max (loudest, peak);
            quietest = std::min (quietest, peak);
        }
        EXPECT_FLOAT_EQ (loudest, 1.0) << f;
        EXPECT_GT (quietest, 0.5) << f; // the fundamental-only slot stays proportionally quieter
        EXPECT_LT (quietest, 1.0) << f;
    }
}

// Guards against harmonics at or above half the period, which fold back
// inside the table: at 96 kHz note 0 asks for 5870 harmonics, and a folded
// one would break the sawtooth's 1/h series below 4096.
TEST (WaveTableBandLimit, HighBuildRatesStopBelowHalfThePeriod)
{
    WaveTableData tables (96000.0);
    ASSERT_TRUE (tables.allocate());
    WaveTableGenerator::generateBasicWaves (tables);
    ASSERT_GT (tables.harmonicCounts()[0], WaveTableData::maxHarmonic);

    const auto saw = zal::test::harmonicAmplitudes (tables.table (WaveTableData::sawFamily, 0), length);
    for (int h = 1; h <= WaveTableData::maxHarmonic; ++h)
        ASSERT_NEAR (saw[(size_t) h], saw[1] / h, 1.0e-6) << h;
    EXPECT_LT (saw[length / 2], silent);
}
} // namespace
