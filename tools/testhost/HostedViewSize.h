#pragma once

#include <juce_core/juce_core.h>

// Guards against the player's View Size not reaching the host's window, or a
// size the host keeps becoming the stored choice. A plain VST3 host, as Linux
// DAWs are, holds the editor in a window of its own under a window manager,
// with its own run loop, and answers the plug-in's resizeView in one of two
// ways: its window follows, or, as Ardour 7.3's does, the window keeps its
// first size as its minimum, a new window takes the size the host recorded,
// and the view is given the window's size on the loop's next turns. The
// player picks View Sizes from the settings page with the pointer, down and
// up: each pick must reach resizeView with the step's size and, where the
// window follows, leave the view and the window at that size; where it does
// not, the stored size stays the pick. An editor opened after a state with
// each stored View Size opens at it, and a new window the host set to its
// recorded size comes to it. Needs an X display of its own with a
// window manager (PrivateXServer). Writes the screenshots to
// $ZAL_TESTHOST_IMAGES. Prints one line per check; true when all passed.
bool runHostedViewSizeChecks (const juce::File& bundle);
