#include "engine/WaveCacheFile.h"
#include "engine/WaveTableSet.h"
#include "support/SharedWaveTables.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Each case starts with no claim held in the process and ends the same way.
// The sets are built at a cheap rate with a cache of their own.
class WaveTableSetTest : public ::testing::Test
{
protected:
    static constexpr double cheapRate = 1000.0;

    void SetUp() override
    {
        zal::test::releaseSharedWaveTables();
        ASSERT_EQ (WaveTableSet::instanceCount(), 0) << "another claim is still held";
        ASSERT_FALSE (WaveTableSet::isReady());
        folder = juce::File::createTempFile ("zal-wave-set-test");
        ASSERT_TRUE (folder.createDirectory());
    }

    void TearDown() override { folder.deleteRecursively(); }

    juce::File cache() const { return folder.getChildFile ("wavecache.dat"); }

    juce::File folder;
};

// Guards against a count that engines which never built (or that release
// twice) can drive below the engines still using the set, freeing tables
// under a running engine; and against a set kept after the last engine.
TEST_F (WaveTableSetTest, SharedByEveryEngineAndFreedWithTheLast)
{
    WaveTableClaim first, second;
    {
        WaveTableClaim neverBuilt; // an engine whose loading thread never ran
    }
    {
        WaveTableClaim builder; // leaves a cache behind for the next set
        testing::internal::CaptureStdout();
        builder.acquire (cheapRate, cache());
        testing::internal::GetCapturedStdout();
    }
    first.acquire (cheapRate, cache());
    const WaveTableData* tables = WaveTableSet::readyTables();
    ASSERT_NE (tables, nullptr);
    EXPECT_EQ (WaveTableSet::statusText(), ""); // emptied after a cache load
    EXPECT_EQ (tables->buildRate(), cheapRate);

    second.acquire (48000.0, cache()); // a later engine's rate does not rebuild the set
    second.acquire (48000.0, cache()); // nor does a repeated set-up count twice
    EXPECT_EQ (WaveTableSet::instanceCount(), 2);
    EXPECT_EQ (WaveTableSet::readyTables(), tables);

    first.release();
    first.release();
    EXPECT_EQ (WaveTableSet::instanceCount(), 1);
    EXPECT_EQ (WaveTableSet::readyTables(), tables);
    EXPECT_EQ (tables->table (WaveTableData::sineFamily, 0)[2048], 1.0f);

    second.release();
    EXPECT_EQ (WaveTableSet::instanceCount(), 0);
    EXPECT_EQ (WaveTableSet::readyTables(), nullptr);
}

// Guards against overlapping set-ups and a ready flag published before the
// tables are written: engines starting together build once, each returns
// with the set ready, and a reader that sees the set sees final samples.
TEST_F (WaveTableSetTest, ConcurrentSetUpsBuildOnceAndPublishCompleteTables)
{
    constexpr int engines = 4;
    std::vector<WaveTableClaim> claims (engines);
    std::atomic<bool> stop { false };
    std::atomic<int> torn { 0 };

    std::thread reader ([&]
    {
        while (! stop.load())
            if (const WaveTableData* t = WaveTableSet::readyTables())
                if (t->table (WaveTableData::sineFamily, 0)[2048] != 1.0f
                    || ! (std::fabs (t->table (WaveTableData::triangleFamily, 0)[2048]) > 0.99f))
                    ++torn;
    });

    testing::internal::CaptureStdout();
    std::vector<std::thread> loaders;
    for (int i = 0; i < engines; ++i)
        loaders.emplace_back ([this, &claims, i]
        {
            claims[(size_t) i].acquire (cheapRate, cache());
            EXPECT_TRUE (WaveTableSet::isReady());
        });
    for (auto& t : loaders)
        t.join();
    stop = true;
    reader.join();
    const std::string printed = testing::internal::GetCapturedStdout();

    EXPECT_EQ (torn.load(), 0);
    EXPECT_EQ (WaveTableSet::instanceCount(), engines);
    // One build: a single failed cache load, then generation.
    EXPECT_EQ (printed, "ZalCore::loadWave()- Unabled to load wave cache: Failed to open file.\n");
    for (auto& claim : claims)
        claim.release();
    EXPECT_FALSE (WaveTableSet::isReady());
}

// Guards against an engine left silent because its cache could not be
// written: the set is ready with complete tables and the failure is a log
// line.
TEST_F (WaveTableSetTest, ReadyEvenWhenTheCacheCannotBeSaved)
{
    const juce::File blocker = folder.getChildFile ("blocker");
    ASSERT_TRUE (blocker.replaceWithText ("a file where the folder should be"));

    WaveTableClaim claim;
    testing::internal::CaptureStdout();
    claim.acquire (cheapRate, blocker.getChildFile ("ZAL").getChildFile ("wavecache.dat"));
    const std::string printed = testing::internal::GetCapturedStdout();

    const WaveTableData* tables = WaveTableSet::readyTables();
    ASSERT_NE (tables, nullptr);
    EXPECT_EQ (tables->buildRate(), cheapRate);
    EXPECT_EQ (WaveTableSet::statusText(), "Saving to cache...");
    EXPECT_NE (printed.find ("ZalCore::saveWaveCache() - "), std::string::npos) << printed;
    float peak = 0.0f;
    for (int i = 0; i < WaveTableData::tableLength; ++i)
        peak = std::max (peak, std::fabs (tables->table (WaveTableData::sawFamily, 0)[i]));
    EXPECT_EQ (peak, 1.0f);

    claim.release();
}
} // namespace
