// Builds the wave cache the test programs share (loads it when it is already
// valid) and makes it read-only: each test HOME reaches it through a link, and
// a test that writes a cache of its own replaces its link, never this file.
#include "engine/WaveTableSet.h"

#include <cstdio>

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s <wave cache file>\n", argv[0]);
        return 2;
    }

    const juce::File cache (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    WaveTableData tables (44100.0);
    const auto outcome = WaveTableSet::loadOrGenerate (tables, cache);
    if (outcome != WaveTableSet::Outcome::loaded && outcome != WaveTableSet::Outcome::generatedAndSaved)
    {
        std::fprintf (stderr, "The wave cache %s could not be built.\n", cache.getFullPathName().toRawUTF8());
        return 1;
    }

    cache.setReadOnly (true);
    std::printf ("%s %s\n", outcome == WaveTableSet::Outcome::loaded ? "Loaded" : "Built",
                 cache.getFullPathName().toRawUTF8());
    return 0;
}
