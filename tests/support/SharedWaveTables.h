#pragma once

#include "engine/WaveTableSet.h"

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <cstdio>
#include <mutex>

namespace zal::test
{
// The process-wide wave tables at 44.1 kHz, brought up once per test process
// from the test HOME's cache (ctest builds it once per run, before the test
// programs, and links it into each program's HOME).
inline WaveTableClaim& sharedWaveTableClaim()
{
    static WaveTableClaim claim;
    return claim;
}

inline const WaveTableData& sharedWaveTables()
{
    static std::mutex mutex;
    const std::lock_guard<std::mutex> lock (mutex);
    if (! sharedWaveTableClaim().isCounted())
        sharedWaveTableClaim().acquire (44100.0);
    const WaveTableData* tables = WaveTableSet::readyTables();
    if (tables == nullptr)
    {
        std::fprintf (stderr, "The shared wave tables could not be built.\n");
        std::abort();
    }
    return *tables;
}

// Lets a test see the set with no claim held; the next sharedWaveTables()
// loads it again.
inline void releaseSharedWaveTables()
{
    sharedWaveTableClaim().release();
}
} // namespace zal::test
