#pragma once

#include <juce_core/juce_core.h>

// The scripted checks a DAW-like host makes against the built bundle; prints
// one line per check and returns true when all passed.
bool runHostChecks (const juce::File& bundle);
