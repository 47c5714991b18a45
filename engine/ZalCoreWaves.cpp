// The engine's view of the shared wave tables, which the waves unit builds,
// caches and frees (WaveTableSet).
#include "engine/ZalCore.h"

#include "engine/WaveTableSet.h"

const ZalCore::WaveTableRow* ZalCore::readyWaveTables()
{
    const WaveTableData* tables = WaveTableSet::readyTables();
    return tables != nullptr ? tables->tables() : nullptr;
}

void ZalCore::initWaveTables()
{
    // The build rate is read once, here; prepare may be changing the rate.
    waveClaim->acquire(tableBuildRate.load());
    holdsWaveTables.store(waveClaim->isCounted(), std::memory_order_release);
}

int ZalCore::instanceCount() { return WaveTableSet::instanceCount(); }

bool ZalCore::wavesBeingGenerated() { return WaveTableSet::isGenerating(); }

std::string ZalCore::waveStatusText() { return WaveTableSet::statusText(); }
