#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zal
{
// JUCE on X11 dispatches the events of its display connection only when the
// connection becomes readable. A reply JUCE waits for outside that dispatch
// (a drag image polls the pointer every 200 ms) can bring other events along:
// Xlib queues them, the connection reads empty, and they wait for the next
// traffic, a mouse button's release included. When events wait like that,
// this sends the window an event of its own: the connection becomes readable
// and JUCE dispatches the queue with it. Message thread; does nothing where
// there is no such queue or the window has no peer.
void dispatchQueuedWindowEvents (juce::Component& window);
} // namespace zal
