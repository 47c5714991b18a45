// The X headers come in only here: their macros (None, Status, Bool) clash
// with ordinary code.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "gui/editor/QueuedWindowEvents.h"

#if JUCE_LINUX || JUCE_BSD
 // JUCE's own entry to the callback it runs when a descriptor is readable
 // (the VST3 wrapper's run loop uses it the same way).
 #include <juce_events/native/juce_linux_EventLoopInternal.h>
#endif

namespace zal
{
QueuedWindowEvents::QueuedWindowEvents()
{
    startTimer (checkIntervalMs);
}

QueuedWindowEvents::~QueuedWindowEvents()
{
    stopTimer();
}

void QueuedWindowEvents::timerCallback()
{
    dispatchNow();
}

bool QueuedWindowEvents::dispatchNow()
{
#if JUCE_LINUX || JUCE_BSD
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    if (windowSystem == nullptr || ! windowSystem->isX11Available())
        return false;
    auto* display = windowSystem->getDisplay();
    if (display == nullptr)
        return false;
    auto& x = *juce::X11Symbols::getInstance();
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        // Only what Xlib holds already: no request, no reply, no reading.
        if (x.xEventsQueued (display, QueuedAlready) == 0)
            return false;
    }
    // JUCE's own handler for a readable connection: it takes every queued
    // event, and what the socket holds by then, in order.
    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (x.xConnectionNumber (display));
    return true;
#else
    return false;
#endif
}
} // namespace zal
