/*
 * Polls a private X connection every 250 ms for the DestroyNotify of the window's current native
 * handle. Each tick drains the queue, then compares the watched handle with the peer's present one
 * to tell a window JUCE replaced from one that is gone. Without a connection the timer never
 * starts and nothing is reported.
 */
#include "standalone/WindowDestroyedWatch.h"

#include <X11/Xlib.h>

WindowDestroyedWatch::WindowDestroyedWatch (juce::Component& w, std::function<void()> destroyed)
    : window (&w), onDestroyed (std::move (destroyed)), display (XOpenDisplay (nullptr))
{
    if (display == nullptr)
        return;
    watchCurrentPeer();
    startTimer (250);
}

WindowDestroyedWatch::~WindowDestroyedWatch()
{
    stopTimer();
    if (display != nullptr)
        XCloseDisplay (static_cast<Display*> (display));
}

void WindowDestroyedWatch::watchCurrentPeer()
{
    auto* peer = window != nullptr ? window->getPeer() : nullptr;
    watched = peer != nullptr ? (unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle() : 0;
    if (watched == 0)
        return;
    auto* d = static_cast<Display*> (display);
    // X keeps an event mask per client, so this selection leaves the one on JUCE's connection as
    // it was.
    XSelectInput (d, (Window) watched, StructureNotifyMask);
    XFlush (d);
}

bool WindowDestroyedWatch::destroyedEventArrived()
{
    auto* d = static_cast<Display*> (display);
    bool destroyed = false;
    // XNextEvent blocks on an empty queue, hence the XPending test before each read.
    while (XPending (d) > 0)
    {
        XEvent event;
        XNextEvent (d, &event);
        if (event.type == DestroyNotify && event.xdestroywindow.window == (Window) watched)
            destroyed = true;
    }
    return destroyed;
}

void WindowDestroyedWatch::timerCallback()
{
    if (! destroyedEventArrived())
    {
        // Not on the desktop yet when the watch began: watch it once it is.
        if (watched == 0)
            watchCurrentPeer();
        return;
    }

    auto* peer = window != nullptr ? window->getPeer() : nullptr;
    const auto now = peer != nullptr ? (unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle() : 0;
    if (now != 0 && now != watched)
    {
        // JUCE replaced the window itself.
        watchCurrentPeer();
        return;
    }
    // Stopped before the callback, so the loss is reported only once.
    stopTimer();
    if (onDestroyed)
        onDestroyed();
}
