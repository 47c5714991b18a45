#pragma once

#include <juce_core/juce_core.h>

// The song through the host's transport: after a re-activation (also after
// other notes before it), silences of different lengths with the transport
// standing and then the same notes, breath and automation from the same song
// position give identical takes with every effect on, and so do a second
// take without a re-activation and a transport that rolls in silence
// elsewhere and then locates or loops to the song's start; a loop's jump
// back while a note sounds makes no step larger than the signal's own; with
// the transport standing the modulation runs on. Prints one line per check;
// true when all passed.
bool runTransportTakeChecks (const juce::File& bundle);
