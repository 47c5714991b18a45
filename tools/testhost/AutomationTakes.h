#pragma once

#include <juce_core/juce_core.h>

// Host automation of effect parameters, set from the host's audio thread
// before each block as an automation lane arrives, rendered once as fast as
// possible (an export) and once paced to real time (playback) from the same
// reset start: the takes must be identical. Then again with an editor
// attached (the host's thread becomes the plug-in's message thread) and no
// message loop running during the fast take, as a command-line renderer
// does. Prints one line per check; true when all passed.
bool runAutomationTakeChecks (const juce::File& bundle);
