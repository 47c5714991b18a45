// The engine's view of the shared wave tables.
#include "engine/ZalCore.h"

const ZalCore::WaveTableRow* ZalCore::readyWaveTables()
{
    return nullptr;
}

void ZalCore::initWaveTables()
{
}
