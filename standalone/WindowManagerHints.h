#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// What a program window tells its window manager and reads back from it,
// through JUCE's own X connection. Without X (or before the window is on the
// desktop) each call does nothing and reads as "no".
namespace zal::standalone
{
// The sizes a frame's corner may give the window's client area: at least
// `minimum`; when `aspect` is above 0, (width, height - baseHeight) kept at
// that proportion, give or take a pixel either way at the smallest size; and the window's place and size, which a window manager
// takes when it maps the window.
void setSizeHints (juce::ComponentPeer& peer, juce::Point<int> minimum, double aspect, int baseHeight);

// True while the window manager holds the window maximized (in either
// direction) or full screen: its size is the screen's, not the player's.
bool isMaximised (juce::ComponentPeer& peer);
} // namespace zal::standalone
