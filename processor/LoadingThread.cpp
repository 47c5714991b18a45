/*
 * Runs the engine's wave table initialisation on this thread; the engine must outlive it.
 */
#include "processor/LoadingThread.h"

#include "engine/ZalCore.h"

LoadingThread::LoadingThread (ZalCore* engineToLoad)
    : juce::Thread ("LoadingThread"), engine (engineToLoad)
{
}

void LoadingThread::run()
{
    engine->initWaveTables();
}
