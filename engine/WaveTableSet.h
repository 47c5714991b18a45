#pragma once

#include "engine/WaveTableData.h"
#include "engine/WaveTableGenerator.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <string>

class WaveTableClaim;

// The wave tables every engine of the process shares: built once, by the
// first engine's loading thread, from the cache file or by generation (then
// saved to the cache), and freed with the last engine.
//
// Audio thread: call readyTables() once per block (acquire); while it is
// null, output silence and leave the queues alone. Once non-null the set
// stays valid as long as the calling engine holds a claim.
class WaveTableSet
{
public:
    using TableRow = WaveTableData::TableRow;

    // The published set, or null until every table holds its final samples.
    static const WaveTableData* readyTables() noexcept;
    static bool isReady() noexcept { return readyTables() != nullptr; }

    // True from the moment a set-up found no usable cache and began to
    // generate the tables until the set is freed; a cache load never sets it.
    static bool isGenerating() noexcept;

    // Number of engines whose set-up has run and that still hold their claim.
    static int instanceCount();

    // Progress text of the set-up ("Loading from cache...", ...); empty after
    // a successful cache load. At most 255 characters are kept.
    static std::string statusText();
    static void setStatusText (const char* text);

    enum class Outcome { loaded, generatedAndSaved, generatedNotSaved, noMemory };

    // The tail of the set-up on any WaveTableData: load `cacheFile`, else
    // generate and save it (`generationStarts` is called before the first
    // table is generated). Failures print one line on the standard output;
    // tables that could not be saved are complete all the same.
    static Outcome loadOrGenerate (WaveTableData& tables, const juce::File& cacheFile,
                                   const WaveTableGenerator::StatusCallback& status = {},
                                   const std::function<void()>& generationStarts = {});

private:
    friend class WaveTableClaim;
    static void acquire (WaveTableClaim& claim, double buildRate, const juce::File& cacheFile);
    static void release (WaveTableClaim& claim);
};

// One engine's hold on the shared set. The engine's loading thread calls
// acquire() once; the count and the build form one critical section, so a
// second engine's set-up waits for the first and then returns at once. Only a
// claim that counted itself uncounts, on release() or destruction; the last
// one frees the set. The claim must outlive the thread that acquires it.
class WaveTableClaim
{
public:
    WaveTableClaim() = default;
    ~WaveTableClaim() { release(); }

    WaveTableClaim (const WaveTableClaim&) = delete;
    WaveTableClaim& operator= (const WaveTableClaim&) = delete;

    // buildRate is read once, here: pass a copy of the engine's rate, never a
    // field that prepare may be writing. A second call does nothing.
    void acquire (double buildRate) { WaveTableSet::acquire (*this, buildRate, {}); }
    // The same with another cache file (tests, tools).
    void acquire (double buildRate, const juce::File& cacheFile) { WaveTableSet::acquire (*this, buildRate, cacheFile); }
    void release() { WaveTableSet::release (*this); }

    bool isCounted() const noexcept { return counted; }

private:
    friend class WaveTableSet;
    bool counted = false; // changed only under the set's lock
};
