/*
 * Keeps one reference-counted set of wave tables for the process. The first claim loads or
 * generates the set while holding buildLock and then publishes its pointer; the last release
 * withdraws the pointer and frees the set. readyTables() and isGenerating() read atomics alone,
 * and the status text has its own lock, so all three can be read during a long build.
 */
#include "engine/WaveTableSet.h"

#include "engine/WaveCacheFile.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

namespace
{
// The build lock: the instance count, the build and the free.
std::mutex buildLock;
int count = 0;
std::unique_ptr<WaveTableData> owned;
// Separate from owned so that readers need no lock: set once the samples are final, cleared before
// they are freed.
std::atomic<const WaveTableData*> published { nullptr };
std::atomic<bool> generating { false };

std::mutex statusLock;
char status[256] = {};
} // namespace

const WaveTableData* WaveTableSet::readyTables() noexcept
{
    return published.load (std::memory_order_acquire);
}

bool WaveTableSet::isGenerating() noexcept
{
    return generating.load (std::memory_order_acquire);
}

int WaveTableSet::instanceCount()
{
    // Waits for a running build to end, since acquire() holds this lock throughout.
    const std::lock_guard<std::mutex> lock (buildLock);
    return count;
}

std::string WaveTableSet::statusText()
{
    const std::lock_guard<std::mutex> lock (statusLock);
    return status;
}

void WaveTableSet::setStatusText (const char* text)
{
    const std::lock_guard<std::mutex> lock (statusLock);
    // strncpy adds no terminator when the text fills all 255 bytes, hence the next line.
    std::strncpy (status, text != nullptr ? text : "", sizeof (status) - 1);
    status[sizeof (status) - 1] = '\0';
}

WaveTableSet::Outcome WaveTableSet::loadOrGenerate (WaveTableData& tables, const juce::File& cacheFile,
                                                    const WaveTableGenerator::StatusCallback& report,
                                                    const std::function<void()>& generationStarts)
{
    auto say = [&report] (const char* text)
    {
        if (report)
            report (text);
    };

    if (! tables.allocate())
    {
        std::printf ("ZalCore::initWaveTables() - Not enough memory for the wave tables.\n");
        std::fflush (stdout);
        return Outcome::noMemory;
    }

    std::string error;
    say ("Loading from cache...");
    if (WaveCacheFile::load (tables, cacheFile, error))
    {
        say ("");
        return Outcome::loaded;
    }
    std::printf ("ZalCore::loadWave()- Unabled to load wave cache: %s\n", error.c_str());
    std::fflush (stdout);

    if (generationStarts)
        generationStarts();
    WaveTableGenerator::generateBasicWaves (tables, report);
    WaveTableGenerator::generateDwgsWaves (tables, report);

    say ("Saving to cache...");
    if (WaveCacheFile::save (tables, cacheFile, error))
        return Outcome::generatedAndSaved;
    std::printf ("ZalCore::saveWaveCache() - %s\n", error.c_str());
    std::fflush (stdout);
    return Outcome::generatedNotSaved;
}

void WaveTableSet::acquire (WaveTableClaim& claim, double buildRate, const juce::File& cacheFile)
{
    const double rate = buildRate; // fixed before anything is built
    const std::lock_guard<std::mutex> lock (buildLock);
    if (claim.counted)
        return;
    // Counted before the build, so a claim whose build fails still holds its place until released.
    claim.counted = true;
    ++count;

    // Built by the first engine, or again by a later one if that build found
    // no memory.
    if (owned != nullptr)
        return;

    try
    {
        auto tables = std::make_unique<WaveTableData> (rate);
        const auto file = cacheFile != juce::File() ? cacheFile : WaveCacheFile::defaultLocation();
        // An earlier attempt that threw after generation began would have left this true.
        generating.store (false, std::memory_order_release);
        const auto outcome = loadOrGenerate (
            *tables, file, [] (const char* text) { setStatusText (text); },
            [] { generating.store (true, std::memory_order_release); });
        // The local set is freed and published stays null; the next uncounted claim to call
        // acquire() tries again.
        if (outcome == Outcome::noMemory)
            return;
        owned = std::move (tables);
    }
    catch (const std::exception& e) // nothing may leave the loading thread's set-up
    {
        std::printf ("ZalCore::initWaveTables() - %s\n", e.what());
        std::fflush (stdout);
        return;
    }
    // Pairs with the acquire load in readyTables(): a thread that sees the pointer also sees the
    // finished samples.
    published.store (owned.get(), std::memory_order_release);
}

void WaveTableSet::release (WaveTableClaim& claim)
{
    const std::lock_guard<std::mutex> lock (buildLock);
    if (! claim.counted)
        return;
    claim.counted = false;
    if (--count > 0)
        return;

    // Withdraw the pointer before the memory goes, so that no later readyTables() call returns a
    // freed set.
    published.store (nullptr, std::memory_order_release);
    generating.store (false, std::memory_order_release);
    owned.reset();
}
