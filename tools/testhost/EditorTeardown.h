#pragma once

#include <juce_core/juce_core.h>

// Opens and closes the plug-in's editor the way a GTK host does, with a fatal
// X error handler in force, and checks that no X error reaches it. Needs an X
// display of its own (PrivateXServer) and JUCE set up. Prints one line per
// check; returns true when all passed.
bool runEditorTeardownCheck (const juce::File& bundle, int cycles);
