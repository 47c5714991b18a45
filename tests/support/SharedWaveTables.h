#pragma once

#include "engine/WaveTableSet.h"

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <cstdio>
#include <mutex>

namespace zal::test
{
// The process-wide wave tables at 44.1 kHz, brought up once per test process
// from the test HOME's cache. Test processes take turns through a lock, so
// the first builds and saves the cache and the others only load it: one
// generation per test run.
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
    {
        juce::InterProcessLock cacheLock ("zal3-test-wave-cache");
        const juce::InterProcessLock::ScopedLockType held (cacheLock);
        sharedWaveTableClaim().acquire (44100.0);
    }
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
