// The X headers come in only here: their macros (None, Status, Bool) clash
// with ordinary code.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "gui/browsers/QueuedWindowEvents.h"

namespace zal
{
void dispatchQueuedWindowEvents (juce::Component& window)
{
#if JUCE_LINUX
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* peer = window.getPeer();
    if (windowSystem == nullptr || peer == nullptr || peer->getNativeHandle() == nullptr)
        return;
    auto* display = windowSystem->getDisplay();
    if (display == nullptr)
        return;
    auto& x = *juce::X11Symbols::getInstance();
    juce::XWindowSystemUtilities::ScopedXLock lock;
    // Only what Xlib holds already: reading the connection here would hide
    // new events from JUCE in the same way.
    if (x.xEventsQueued (display, QueuedAlready) == 0)
        return;
    // A message type of our own, so none of JUCE's handlers acts on it.
    static const Atom wake = x.xInternAtom (display, "ZAL_DISPATCH_QUEUED_EVENTS", False);
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = (::Window) peer->getNativeHandle();
    event.xclient.message_type = wake;
    event.xclient.format = 8;
    x.xSendEvent (display, event.xclient.window, False, NoEventMask, &event);
    x.xFlush (display);
#else
    juce::ignoreUnused (window);
#endif
}
} // namespace zal
