// The focus repair after a window of ours let go of the X input focus: it
// takes the focus back from the root window only.
#include <gtest/gtest.h>

// JUCE's X window system, to wait for the program's own requests.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "gui/editor/WindowFocus.h"
#include "widgets/WidgetTestSupport.h"

#include <X11/Xlib.h>

namespace
{
// The test's own client: another program on the same screen.
struct OtherClient
{
    OtherClient()
    {
        if (display == nullptr)
            return;
        const auto root = DefaultRootWindow (display);
        window = XCreateSimpleWindow (display, root, 10, 10, 100, 100, 0, 0, 0);
        XSelectInput (display, window, StructureNotifyMask);
        XMapWindow (display, window);
        // Focus goes only to a window that is viewable.
        for (XEvent event {}; event.type != MapNotify;)
            XNextEvent (display, &event);
    }
    ~OtherClient()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }
    ::Display* display = XOpenDisplay (nullptr);
    ::Window window = 0;
};

::Window focusNow (::Display* display)
{
    ::Window focused = 0;
    int revertTo = 0;
    XGetInputFocus (display, &focused, &revertTo);
    return focused;
}
} // namespace

// Guards against the repair (or JUCE's own grab inside it) overriding a focus
// that is not the program's to take: PointerRoot (a focus-follows-mouse
// set-up: the keys go to the window under the pointer), None (a window
// manager's choice) or another client's window; and against a focus taken
// back from the root, or already ours, leaving the field without the keys.
TEST (WindowFocusTest, TakesTheFocusBackOnlyFromTheRoot)
{
    widgettest::TestWindow window;
    juce::Component field;
    field.setWantsKeyboardFocus (true);
    field.setBounds (10, 10, 100, 30);
    window.addAndMakeVisible (field);

    OtherClient other;
    ASSERT_NE (other.display, nullptr);
    const auto ours = (::Window) window.getPeer()->getNativeHandle();
    const auto root = DefaultRootWindow (other.display);
    auto* program = juce::XWindowSystem::getInstance()->getDisplay();

    const struct
    {
        const char* focus;
        ::Window before, after;
        bool keysToTheField;
    } cases[] = {
        { "PointerRoot", PointerRoot, PointerRoot, false },
        { "None", None, None, false },
        { "another client's window", other.window, other.window, false },
        { "the root window", root, ours, true },
        { "our own window", ours, ours, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.focus);
        field.giveAwayKeyboardFocus();
        XSetInputFocus (other.display, c.before, RevertToNone, CurrentTime);
        XSync (other.display, False);
        ASSERT_EQ (focusNow (other.display), c.before);

        zal::takeKeyboardFocusBack (field);
        // Whatever the program asked of the server has been done.
        XSync (program, False);
        EXPECT_EQ (focusNow (other.display), c.after);
        EXPECT_EQ (field.hasKeyboardFocus (false), c.keysToTheField);
    }
}
