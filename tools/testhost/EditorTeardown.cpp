// JUCE's X window system of this host, to tell its connection from others.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "tools/testhost/EditorTeardown.h"

#include "tools/testhost/HostedPluginWindow.h"
#include "tools/testhost/PluginHost.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <thread>

namespace
{
// What a GTK host does with an X error: report it and end the process. While
// `expectedDisplay` is set, an error on that connection is the host's own
// expected one and is only counted.
std::atomic<::Display*> hostConnection { nullptr };
std::atomic<::Display*> expectedDisplay { nullptr };
std::atomic<int> expectedErrors { 0 };
std::atomic<int> unexpectedErrors { 0 };
std::atomic<int> currentCycle { -1 };
bool countOnly = false;

const char* connectionName (::Display* display)
{
    if (display == hostConnection.load())
        return "the host's own connection";
    if (auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating())
        if (display == windowSystem->getDisplay())
            return "the host's JUCE connection";
    return "the plug-in's connection";
}

int fatalXError (::Display* display, XErrorEvent* event)
{
    if (display != nullptr && display == expectedDisplay.load())
    {
        ++expectedErrors;
        return 0;
    }
    char text[128] = {};
    XGetErrorText (display, event->error_code, text, sizeof (text));
    std::fprintf (stdout, "X error reached the host's handler in cycle %d: %s, request_code %d minor_code %d, on %s\n",
                  currentCycle.load(), text, event->request_code, event->minor_code, connectionName (display));
    std::fflush (stdout);
    ++unexpectedErrors;
    if (! countOnly)
        std::_Exit (3);
    return 0;
}

void pump (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

void sendClientMessage (::Display* display, ::Window to, Atom type, long l0, long l1, long l2 = 0)
{
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = to;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    event.xclient.data.l[0] = l0;
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    XSendEvent (display, to, False, NoEventMask, &event);
}

enum XEmbedMessage
{
    windowActivate = 1,
    focusIn = 4,
    focusOut = 5,
    focusCurrent = 0
};

// The toolkit's own widget that takes the focus at a close: a chain of nested
// windows, so that a focus check walking up from the focused window takes many
// round trips while the widget is destroyed.
::Window createNestedWidget (::Display* display, ::Window parent, int depth, ::Window& innermost)
{
    const auto top = XCreateSimpleWindow (display, parent, 0, 0, 4, 4, 0, 0, 0);
    innermost = top;
    for (int level = 1; level < depth; ++level)
    {
        innermost = XCreateSimpleWindow (display, innermost, 0, 0, 4, 4, 0, 0, 0);
        XMapWindow (display, innermost);
    }
    XMapWindow (display, top);
    return top;
}

int environmentInt (const char* name, int fallback)
{
    const auto* value = std::getenv (name);
    return value != nullptr ? std::atoi (value) : fallback;
}

struct Report
{
    int failures = 0;
    void check (bool ok, const juce::String& what)
    {
        std::cout << (ok ? "PASS " : "FAIL ") << what << "\n";
        failures += ok ? 0 : 1;
    }
};
} // namespace

bool runEditorTeardownCheck (const juce::File& bundle, int cycles)
{
    countOnly = std::getenv ("ZAL_TESTHOST_COUNT_X_ERRORS") != nullptr;
    const int depth = environmentInt ("ZAL_TESTHOST_WIDGET_DEPTH", 1500);
    const int destroyDelayMicroseconds = environmentInt ("ZAL_TESTHOST_DESTROY_DELAY_US", 2000);

    Report report;
    PluginHost host;
    juce::String error;
    if (! host.load (bundle, error))
    {
        std::cout << "FAIL loading the plug-in: " << error << "\n";
        return false;
    }

    juce::Component hostWindow;
    hostWindow.setSize (1600, 900);
    hostWindow.addToDesktop (0);
    hostWindow.setVisible (true);
    pump (50);
    if (hostWindow.getPeer() == nullptr)
    {
        std::cout << "FAIL the host window has no native window\n";
        return false;
    }
    const auto hostTopLevel = (::Window) hostWindow.getPeer()->getNativeHandle();

    // The toolkit's connection, then its fatal handler, installed after JUCE's
    // own set-up as a GTK host does.
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
    {
        std::cout << "FAIL no X display\n";
        return false;
    }
    hostConnection = display;
    XSetErrorHandler (&fatalXError);
    const auto protocols = XInternAtom (display, "WM_PROTOCOLS", False);
    const auto takeFocus = XInternAtom (display, "WM_TAKE_FOCUS", False);
    const auto xembed = XInternAtom (display, "_XEMBED", False);

    int opened = 0;
    int errorCycles = 0;
    for (int cycle = 0; cycle < cycles; ++cycle)
    {
        currentCycle = cycle;
        const int errorsBefore = unexpectedErrors.load();

        // Open: embed the plug-in's view and give it the focus.
        std::unique_ptr<juce::AudioProcessorEditor> editor (host.plugin().createEditor());
        if (editor == nullptr)
            break;
        hostWindow.addAndMakeVisible (*editor);
        ::Window pluginWindow = 0;
        for (int wait = 0; wait < 200 && pluginWindow == 0; ++wait)
        {
            pump (10);
            pluginWindow = findPluginWindow (*editor, display);
        }
        if (pluginWindow == 0)
            break;
        ++opened;

        sendClientMessage (display, pluginWindow, protocols, (long) takeFocus, CurrentTime);
        XSetInputFocus (display, pluginWindow, RevertToParent, CurrentTime);
        sendClientMessage (display, pluginWindow, xembed, CurrentTime, windowActivate);
        sendClientMessage (display, pluginWindow, xembed, CurrentTime, focusIn, focusCurrent);
        XSync (display, False);
        pump (20);

        // Close: the focus moves to a widget of the host's, the plug-in hears
        // that it lost the focus, and the host destroys that widget at once.
        ::Window focused = 0;
        const auto widget = createNestedWidget (display, hostTopLevel, depth, focused);
        XSync (display, False);
        XSetInputFocus (display, focused, RevertToParent, CurrentTime);
        sendClientMessage (display, pluginWindow, xembed, CurrentTime, focusOut);
        XSync (display, False);

        std::thread destroyer ([display, widget, destroyDelayMicroseconds] {
            std::this_thread::sleep_for (std::chrono::microseconds (destroyDelayMicroseconds));
            XDestroyWindow (display, widget);
            XFlush (display);
        });
        pump (100);
        destroyer.join();
        XSync (display, False);

        hostWindow.removeChildComponent (editor.get());
        editor.reset();
        pump (30);

        if (unexpectedErrors.load() > errorsBefore)
            ++errorCycles;
    }
    currentCycle = -1;

    report.check (opened == cycles, "the editor opened and embedded " + juce::String (opened) + " of "
                                        + juce::String (cycles) + " times");
    report.check (errorCycles == 0, "no X error reached the host's fatal handler in "
                                        + juce::String (opened - errorCycles) + " of " + juce::String (opened)
                                        + " teardowns");

    // The host's own errors still reach its handler while an editor is open.
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (host.plugin().createEditor());
        if (editor != nullptr)
            hostWindow.addAndMakeVisible (*editor);
        pump (100);
        expectedDisplay = display;
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        XQueryTree (display, (::Window) 0x3ffffff, &root, &parent, &children, &count);
        XSync (display, False);
        expectedDisplay = nullptr;
        report.check (expectedErrors.load() == 1, "the host's own X error reached its handler with an editor open");
        if (editor != nullptr)
            hostWindow.removeChildComponent (editor.get());
        editor.reset();
        pump (100);
    }

    // And once every editor has gone, the host's handler is the one in force.
    const auto inForce = XSetErrorHandler (&fatalXError);
    report.check (inForce == &fatalXError, "the host's handler is back in force after the last editor closed");

    hostWindow.removeFromDesktop();
    XCloseDisplay (display);
    hostConnection = nullptr;
    return report.failures == 0;
}
