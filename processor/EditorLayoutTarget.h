#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// What the processor asks of an open product editor: the layout, the window
// size and the view that carries alerts. The editor implements it; the
// processor finds it by casting its active editor, so it needs no GUI code.
// Every call is made on the message thread.
class EditorLayoutTarget
{
public:
    virtual ~EditorLayoutTarget() = default;
    virtual void showMainComponent (bool desktop) = 0;
    virtual void setMobileViewSize (int sizeIndex) = 0;
    virtual void setDesktopViewSize (int sizeIndex) = 0;
    virtual juce::Component* getMainComponent() = 0;

    // The window at a size step: the desktop card (1752 x 960) at n / (n + 1)
    // for View Size n (1 Tiny to 5 Huge, anything else Huge), the compact view
    // (568 x 320) once, or twice for step 2.
    static juce::Point<int> desktopStepSize (int sizeIndex)
    {
        const int n = sizeIndex >= 1 && sizeIndex <= 5 ? sizeIndex : 5;
        return { n * 1752 / (n + 1), n * 960 / (n + 1) };
    }
    static juce::Point<int> compactStepSize (int sizeIndex)
    {
        const int factor = sizeIndex == 2 ? 2 : 1;
        return { 568 * factor, 320 * factor };
    }
};
