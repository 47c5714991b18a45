// Time to build the shared wave tables (generation) and to read them back
// from the cache file, at 44.1 kHz (the engine's default build rate).
#include "engine/WaveCacheFile.h"
#include "engine/WaveTableGenerator.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
// Each pass builds a full set from nothing, so the time covers allocation and release of the
// tables as well as both generators.
void generateTables (benchmark::State& state)
{
    for (auto _ : state)
    {
        WaveTableData tables (double (state.range (0)));
        tables.allocate();
        WaveTableGenerator::generateBasicWaves (tables);
        WaveTableGenerator::generateDwgsWaves (tables);
        benchmark::DoNotOptimize (tables.data());
    }
}
// Each Arg reaches the function as state.range (0), the sample rate in Hz: one run builds at
// 44100, the next at 96000.
BENCHMARK (generateTables)->Arg (44100)->Arg (96000)->Unit (benchmark::kMillisecond)->Iterations (1)->UseRealTime();

void loadCache (benchmark::State& state)
{
    // TemporaryFile only picks an unused path, so the folder has to be created before the cache
    // can be saved in it.
    const juce::TemporaryFile folder;
    folder.getFile().createDirectory();
    const auto file = folder.getFile().getChildFile ("wavecache.dat");

    // Generating and saving stay outside the timed loop; only allocating and loading are measured.
    WaveTableData tables (44100.0);
    tables.allocate();
    WaveTableGenerator::generateBasicWaves (tables);
    WaveTableGenerator::generateDwgsWaves (tables);
    std::string error;
    if (! WaveCacheFile::save (tables, file, error))
        state.SkipWithError (error.c_str());

    for (auto _ : state)
    {
        WaveTableData loaded (44100.0);
        loaded.allocate();
        if (! WaveCacheFile::load (loaded, file, error))
            state.SkipWithError (error.c_str());
    }
    // The folder still holds the cache file, and a plain delete fails on a folder that isn't
    // empty.
    folder.getFile().deleteRecursively();
}
BENCHMARK (loadCache)->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime();
} // namespace
