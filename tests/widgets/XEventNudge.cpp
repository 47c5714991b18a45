// Xlib reads events into its own queue while it waits for a reply, and JUCE
// only looks at that queue when the connection's socket becomes readable: an
// event read early (a window's focus-in) can sit there until some later
// traffic. Sending the window a no-op client message from a second
// connection makes the socket readable, so JUCE drains the queue.
#include <X11/Xlib.h>

#include <cstring>

namespace widgettest
{
namespace
{
Display* display = nullptr;
XErrorHandler previousHandler = nullptr;

// A window closed before its nudge arrives is no error worth dying for
// (Xlib's default handler exits); errors of other connections pass on.
int ignoreOwnErrors(Display* d, XErrorEvent* e)
{
    if (d == display)
        return 0;
    return previousHandler != nullptr ? previousHandler(d, e) : 0;
}
} // namespace

void nudgeXEvents(void* nativeWindow)
{
    if (display == nullptr)
    {
        display = XOpenDisplay(nullptr);
        previousHandler = XSetErrorHandler(ignoreOwnErrors);
    }
    if (display == nullptr || nativeWindow == nullptr)
        return;

    XEvent event;
    std::memset(&event, 0, sizeof(event));
    event.xclient.type = ClientMessage;
    event.xclient.window = (Window) nativeWindow;
    event.xclient.message_type = XInternAtom(display, "ZAL_TEST_NUDGE", False);
    event.xclient.format = 32;
    XSendEvent(display, (Window) nativeWindow, False, NoEventMask, &event);
    XFlush(display);
}
} // namespace widgettest
