#pragma once

#include <juce_core/juce_core.h>

// The time of the first blocks a DAW plays through the plug-in after
// inserting it and after loading a session, in real time on an audio thread
// of its own, each block carrying what the host sends then. Prints figures.
bool runFirstBlockTimings (const juce::File& bundle);
