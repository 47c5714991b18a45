#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// What a program window tells its window manager and reads back from it,
// through JUCE's own X connection. Without X (or before the window is on the
// desktop) each call does nothing and reads as "no".
namespace zal::standalone
{
// The sizes a frame's corner may give a window's client area: at least
// `minimum`; when `aspect` is above 0, (width, height - baseHeight) kept at
// that proportion, give or take a pixel either way at the smallest size.
struct SizeNeeds
{
    juce::Point<int> minimum;
    double aspect = 0.0;
    int baseHeight = 0;
};

// While it lives, every write of `window`'s size hints carries what `needs`
// says at that moment (or leaves them as written when it returns false):
// JUCE's own too, which it makes with each change of the window's bounds
// and which would otherwise say no smallest size at all. A window manager
// reads the hints whenever they change, so every value they ever hold must
// be the window's.
class SizeHintsRule
{
public:
    SizeHintsRule (juce::Component& window, std::function<bool (SizeNeeds&)> needs);
    ~SizeHintsRule();

    // Writes the hints now, with the window's place and size as JUCE gives
    // them: a window manager that finds no place in the hints puts a new
    // window where it likes, and it takes them when it maps the window.
    void write();

private:
    friend struct SizeHintsRules;
    juce::Component& window;
    std::function<bool (SizeNeeds&)> needs;

    JUCE_DECLARE_NON_COPYABLE (SizeHintsRule)
};

// True while the window manager holds the window maximized (in either
// direction) or full screen: its size is the screen's, not the player's.
bool isMaximised (juce::ComponentPeer& peer);
} // namespace zal::standalone
