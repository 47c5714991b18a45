#pragma once

#include <juce_core/juce_core.h>

namespace zal::platform
{
// Reads a whole file from its opened descriptor up to its end, refusing files
// larger than maxBytes (checked while reading, so a file that grows is caught
// too). JUCE's own whole-file readers stop at the size they look up by path,
// which mixes two versions when another program replaces the file meanwhile;
// this one always returns one complete version.
juce::Result readWholeFile (const juce::File& file, juce::MemoryBlock& destination, size_t maxBytes);
} // namespace zal::platform
