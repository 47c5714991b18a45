#pragma once

#include <juce_core/juce_core.h>

// Guards against the hosted editor showing stale pictures after it changes
// its size (a restored layout or View Size makes it ask the host for a new
// size): white or the host's own background outside the old area, the old
// picture where the new one should be. Hosts the plug-in's editor in a
// window of its own under a window manager (PrivateXServer with openbox),
// takes each layout's settled picture first, then has the plug-in grow and
// shrink between them with no input at all and waits, a few seconds at
// most, for the screen to show that picture again. Writes the screenshots
// to $ZAL_TESTHOST_IMAGES, else to gui-images/ in the working folder. Prints one line per check; returns
// true when all passed.
bool runHostedEditorRedrawCheck (const juce::File& bundle);
