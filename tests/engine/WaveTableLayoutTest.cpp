#include "engine/WaveCacheFile.h"
#include "engine/WaveTableData.h"
#include "support/SharedWaveTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
constexpr int sawFamily = WaveTableData::sawFamily;
constexpr int sineFamily = WaveTableData::sineFamily;

// Guards against a harmonic-count formula or a distinct-count walk that
// changes the slot layout, and with it the cache file's size.
TEST (WaveTableLayout, HarmonicCountsAndSlotsPerRate)
{
    struct Case
    {
        double rate;
        uint32_t distinct;
        int32_t note0;
        int32_t note69;
    };
    for (const Case c : { Case { 44100.0, 104, 2696, 50 }, Case { 48000.0, 106, 2935, 54 },
                          Case { 88200.0, 116, 5393, 100 }, Case { 96000.0, 118, 5870, 109 } })
    {
        SCOPED_TRACE (c.rate);
        const WaveTableData tables (c.rate);
        const auto& counts = tables.harmonicCounts();
        EXPECT_EQ (tables.numDistinctHarmonicCounts(), c.distinct);
        EXPECT_EQ (tables.numWaveTables(), 59 * c.distinct + 1);
        EXPECT_EQ (counts[0], c.note0);
        EXPECT_EQ (counts[69], c.note69);
        for (int n = 1; n < WaveTableData::numNotes; ++n)
            ASSERT_LE (counts[(size_t) n], counts[(size_t) n - 1]) << "note " << n;
        EXPECT_EQ (counts[191], 1);
    }

    const WaveTableData at44 (44100.0);
    EXPECT_EQ (at44.numWaveTables(), 6137u);
    EXPECT_EQ (at44.numSamples() * sizeof (float), 201097216u);
    EXPECT_EQ (WaveCacheFile::sizeField (at44), 201143312u);
    EXPECT_EQ (WaveCacheFile::fileLength (at44), 201143320u);
    EXPECT_EQ (at44.harmonicCounts()[124], 2);
    EXPECT_EQ (at44.harmonicCounts()[125], 1);
}

// Guards against a build rate that a broken host value turns into an empty
// or impossible layout (no harmonics, a division by zero, more slots than
// the layout holds).
TEST (WaveTableLayout, BuildRateIsSanitised)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        double given, expected;
    };
    for (const Case c : { Case { 44100.0, 44100.0 }, Case { 0.0, 44100.0 }, Case { -48000.0, 44100.0 },
                          Case { nan, 44100.0 }, Case { inf, 44100.0 }, Case { 10.0, 1000.0 },
                          Case { 5.0e6, 2.0e6 } })
    {
        SCOPED_TRACE (c.given);
        const WaveTableData tables (c.given);
        EXPECT_EQ (tables.buildRate(), c.expected);
        EXPECT_EQ (tables.harmonicCounts()[191], 1); // the fundamental-only slot always exists
    }
}

// Guards against pointers that miss the layout: notes sharing a count must
// share a slot, the top notes must read the fundamental alone, every sine
// entry the one sine slot, and the walk must agree with the layout the cache
// reader checks files against.
TEST (WaveTableLayout, PointersFollowTheLayout)
{
    const WaveTableData& tables = zal::test::sharedWaveTables();
    const uint32_t d = tables.numDistinctHarmonicCounts();
    ASSERT_EQ (d, 104u);

    for (int f = 0; f < WaveTableData::numFamilies; ++f)
        for (int n = 0; n < WaveTableData::numNotes; ++n)
            ASSERT_EQ (tables.tableOffset (f, n), size_t (tables.layoutSlot (f, n)) * WaveTableData::tableLength)
                << "family " << f << " note " << n;

    EXPECT_EQ (tables.table (sawFamily, 0), tables.slot (103));
    EXPECT_EQ (tables.table (WaveTableData::triangleFamily, 0), tables.slot (2 * d - 1));
    for (int n = 0; n < WaveTableData::numNotes; ++n)
        EXPECT_EQ (tables.table (sineFamily, n), tables.slot (2 * d));
    for (int f = 0; f < WaveTableData::numFamilies; ++f)
    {
        if (f == sineFamily)
            continue;
        for (int n = 125; n < WaveTableData::numNotes; ++n)
            ASSERT_EQ (tables.table (f, n), tables.slot (tables.firstSlotOfFamily (f))) << f << " " << n;
        EXPECT_EQ (tables.table (f, 0), tables.slot (tables.firstSlotOfFamily (f) + d - 1)) << f;
    }
    EXPECT_EQ (tables.firstSlotOfFamily (59) + d, tables.numWaveTables());
}
} // namespace
