#pragma once

#include <juce_core/juce_core.h>

// Checks of what the plug-in tells a plain VST3 host about its parameter
// values. The host keeps its own copy of every value, as a DAW does: read
// once from the controller after connecting, then changed only by what the
// plug-in tells it (performEdit, restartComponent, output parameter changes
// of process). It never calls setComponentState by itself, unlike JUCE's
// own host, which re-reads everything and so hides a stale controller.
// Prints one line per check; true when all passed.
bool runHostViewChecks (const juce::File& bundle);

// Times the component's setState with 42 MB states mutated from its own.
bool runChunkTimings (const juce::File& bundle);
