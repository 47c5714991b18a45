#pragma once

#include <juce_core/juce_core.h>

// Checks that the plug-in never calls its host back from inside a call the
// host makes into it. A plain VST3 host records every call into its component
// handler (and its frame's resizeView) and whether the host was inside a call
// into the plug-in on that thread at that moment. The host attaches an editor
// with a run loop of its own, as Linux DAWs do, so that its thread is JUCE's
// message thread (a pick from a DAW's preset menu then runs on it). After each
// host call the run loop turns until the plug-in's announcement arrives, and
// the host's copy of every value must then match the plug-in's. Needs an X
// display of its own (PrivateXServer). Prints one line per check; true when
// all passed.
bool runHostCallbackChecks (const juce::File& bundle);
