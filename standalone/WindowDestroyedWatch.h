#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Tells when another client destroys a window of ours (as `xdotool
// windowclose` does): JUCE passes over the window's DestroyNotify and the
// program would run on without a window. A connection of its own listens for
// that one event; a window that JUCE itself makes anew (a new peer) is
// followed, not reported.
class WindowDestroyedWatch : private juce::Timer
{
public:
    WindowDestroyedWatch (juce::Component& window, std::function<void()> onDestroyed);
    ~WindowDestroyedWatch() override;

private:
    void timerCallback() override;
    void watchCurrentPeer();
    bool destroyedEventArrived();

    juce::Component::SafePointer<juce::Component> window;
    std::function<void()> onDestroyed;
    void* display = nullptr;
    unsigned long watched = 0;
};
