#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zal
{
// JUCE on X11 dispatches the events of its display connection only when the
// connection's socket becomes readable. Every reply JUCE waits for outside
// that dispatch (a paint's completion check, a pointer query, a window's
// bounds) makes Xlib read whatever else has arrived into its own queue: an
// Expose after a resize or a closed menu or dialog, a ConfigureNotify, a
// button's release. The socket then reads empty and those events wait for
// the next traffic, which may be the next mouse move, seconds later: the
// window shows stale pictures and a click lands late.
//
// While one of these lives, events that wait in Xlib's queue are dispatched
// on the message thread within a few milliseconds, for every window of the
// process's display connection (editor, menus, dialogs). Construct and
// destroy on the message thread; does nothing where there is no X display.
class QueuedWindowEvents : private juce::Timer
{
public:
    QueuedWindowEvents();
    ~QueuedWindowEvents() override;

    // Hands JUCE what Xlib holds now; true when something was waiting.
    static bool dispatchNow();

    static constexpr int checkIntervalMs = 10;

private:
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE (QueuedWindowEvents)
};
} // namespace zal
