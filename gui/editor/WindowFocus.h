#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zal
{
// Gives a component the keyboard focus after a window of ours that held the
// X input focus has gone (a drag image): the X server then hands the focus
// to the screen's root, and JUCE's request to take it back carries the time
// of the window's last input event, which the server ignores as older than
// that change. When the focus is on the root window, this takes it back for
// the component's window at the server's present time; any other focus that
// is not ours (PointerRoot, None, another client's window) stays where it is,
// and so does the keyboard.
void takeKeyboardFocusBack (juce::Component& component);
} // namespace zal
