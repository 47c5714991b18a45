#pragma once

#include <juce_core/juce_core.h>

// Guards against an X error of the plug-in's ending a GTK host when the editor
// closes. Opens and closes the plug-in's editor the way such a host does, with
// a fatal X error handler in force, and checks that no X error reaches it,
// that the host's own errors still do, and that the host's handler is back in
// force once the last editor has gone. Needs an X display of its own
// (PrivateXServer) and JUCE set up. Prints one line per check; returns true
// when all passed.
// ZAL_TESTHOST_COUNT_X_ERRORS=1 counts the errors instead of ending at the
// first, to see in how many teardowns they arrive;
// ZAL_TESTHOST_WIDGET_DEPTH and ZAL_TESTHOST_DESTROY_DELAY_US tune the race.
bool runEditorTeardownCheck (const juce::File& bundle, int cycles);
