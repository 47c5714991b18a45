// The test's own connection to its X server: the real pointer (XTest input,
// as a player's mouse), the screen's pixels as a player sees them, and a
// window of another client laid over the program's.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace guitest
{
class RealScreen
{
public:
    RealScreen();
    ~RealScreen();
    bool isOpen() const { return display != nullptr; }

    void moveTo (juce::Point<int> screen);
    void button (bool down);
    void click (juce::Point<int> screen);
    // The pointer waits in the screen's far corner, away from every window.
    void park();

    // What the screen shows in an area (the windows over it included).
    juce::Image capture (juce::Rectangle<int> screenArea);

    // A window's size as the X server has it now.
    juce::Rectangle<int> windowBounds (void* nativeWindow);

    // Another client's window over an area, and its removal.
    void cover (juce::Rectangle<int> screenArea);
    void uncover();

private:
    void* display = nullptr;
    unsigned long coverWindow = 0;
};

// Pixels of `a` that differ from `b` by more than `tolerance` in a channel
// (all of them when the sizes differ).
int differingPixels (const juce::Image& a, const juce::Image& b, int tolerance = 24);

// The program busy until the window system has sent its window an event that
// must be handled for the window to be right (an Expose, a ConfigureNotify,
// a button's release), reading only with replies it waits for outside its
// event dispatch (as its painting and its drag image do): the event sits in
// Xlib's queue, read along with a reply. False when none came within busyMs:
// the caller then tested nothing, and must fail.
bool readWindowEventsEarly (int busyMs = 300);
} // namespace guitest
