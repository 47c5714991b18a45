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
};
