// gtest comes before Xlib's macros (None, Bool) exist.
#include <gtest/gtest.h>

// JUCE's X window system, to raise an error on the editor's own connection.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "../GuiFixture.h"

#include "gui/editor/XErrorShield.h"

#include <X11/Xlib.h>

using namespace guitest;

namespace
{
// The handler a host had before the editor: records which connection each
// error came from.
std::vector<::Display*> hostErrors;
int recordHostError (::Display* display, XErrorEvent*)
{
    hostErrors.push_back (display);
    return 0;
}
int otherToolkitsHandler (::Display*, XErrorEvent*)
{
    return 0;
}

// A request that fails with BadWindow, answered before this returns.
void failOn (::Display* display)
{
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    XQueryTree (display, (::Window) 0x3ffffff, &root, &parent, &children, &count);
    XSync (display, False);
}

::Display* editorConnection()
{
    return juce::XWindowSystem::getInstance()->getDisplay();
}

struct HostHandler
{
    HostHandler()
    {
        // An editor that an earlier test closed takes its handler out now.
        pumpPending();
        hostErrors.clear();
        previous = XSetErrorHandler (&recordHostError);
    }
    ~HostHandler() { XSetErrorHandler (previous); }
    XErrorHandler previous;
};
} // namespace

// Guards against an error on the editor's connection reaching the host's
// handler (a GTK host exits on it), against the host's own errors being
// swallowed, and against the handler staying after the last editor.
TEST (XErrorShield, KeepsOnlyTheEditorsOwnErrorsFromTheHost)
{
    HostHandler host;
    ASSERT_FALSE (XErrorShield::isActive());
    auto* hostConnection = XOpenDisplay (nullptr);
    ASSERT_NE (hostConnection, nullptr);
    // Two instances, an editor each.
    auto processor = makeProcessor();
    auto otherProcessor = makeProcessor();

    {
        auto first = openEditor (*processor);
        auto second = openEditor (*otherProcessor);
        failOn (editorConnection());
        EXPECT_TRUE (hostErrors.empty()) << "the editor's own error reached the host";
        failOn (hostConnection);
        ASSERT_EQ (hostErrors.size(), 1u) << "the host's own error must reach its handler";
        EXPECT_EQ (hostErrors[0], hostConnection);

        // One editor of two closes: the other one still needs the handler.
        first.reset();
        pumpPending();
        EXPECT_TRUE (XErrorShield::isActive());
        failOn (editorConnection());
        EXPECT_EQ (hostErrors.size(), 1u);
    }
    pumpPending();
    EXPECT_FALSE (XErrorShield::isActive());
    EXPECT_EQ (XSetErrorHandler (&recordHostError), &recordHostError) << "the host's handler is back in force";

    XCloseDisplay (hostConnection);
}

// Guards against taking out a handler that someone installed after the
// editor's: the host (or another plug-in) would lose its own.
TEST (XErrorShield, LeavesALaterHandlerInForce)
{
    HostHandler host;
    auto processor = makeProcessor();
    XErrorHandler underneath = nullptr;
    {
        auto editor = openEditor (*processor);
        underneath = XSetErrorHandler (&otherToolkitsHandler);
    }
    pumpPending();
    EXPECT_EQ (XSetErrorHandler (&recordHostError), &otherToolkitsHandler);

    // The editor's handler is still in the chain under the later one: it
    // keeps passing the host's errors on.
    hostErrors.clear();
    auto* hostConnection = XOpenDisplay (nullptr);
    ASSERT_NE (hostConnection, nullptr);
    XSetErrorHandler (underneath);
    failOn (hostConnection);
    EXPECT_EQ (hostErrors.size(), 1u);
    XCloseDisplay (hostConnection);

    // The next editor's last close takes it out once it is on top again.
    {
        auto editor = openEditor (*processor);
    }
    pumpPending();
    EXPECT_FALSE (XErrorShield::isActive());
    EXPECT_EQ (XSetErrorHandler (&recordHostError), &recordHostError);
}
