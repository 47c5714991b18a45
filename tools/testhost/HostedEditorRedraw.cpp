/*
 * Checks that the plug-in's editor, embedded in a host window on a real screen, repaints fully
 * after its size changes and after a menu closes. It first captures a settled reference picture
 * per layout, waking the plug-in's event handling on purpose, then repeats the changes without
 * that help and compares the screen with the references. Layouts are switched by restoring an
 * edited state. The plug-in must be loaded and sounding before the editor opens, and the
 * references must exist before the changes are judged.
 */
#include "tools/testhost/HostedEditorRedraw.h"

#include "tests/gui/RealScreen.h"
#include "tools/testhost/HostedPluginWindow.h"
#include "tools/testhost/HostedScreen.h"
#include "tools/testhost/HostedStateChunk.h"
#include "tools/testhost/PluginHost.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <X11/Xlib.h>

#include <cstring>
#include <functional>
#include <iostream>
#include <map>
#include <optional>

namespace
{
// The longest a stale picture may stay after a change or a menu choice; the waits end earlier once
// the picture matches.
constexpr int settleBoundMs = 5000;

// mobile and size are the texts written into the state; width and height are the editor size that
// must result from them.
struct Layout
{
    const char* name;
    const char* mobile;
    const char* size;
    int width, height;
};

bool pumpUntil (const std::function<bool()>& condition, int timeoutMs)
{
    // The condition is tested first and again after each 10 ms of message handling. A condition
    // may run the message loop itself, so the wait can exceed the timeout by one evaluation. One
    // that is always false turns this into a plain pause.
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }
    return true;
}

// The layout and size as a restored state brings them, which the plug-in's
// editor follows at once, as it follows its View Size box.
void applyLayout (PluginHost& host, const Layout& layout)
{
    // Without a chunk nothing is applied; the caller then notices that the editor doesn't reach
    // the new size.
    const auto state = host.saveState();
    auto chunk = readPluginChunkXml (state);
    if (chunk == nullptr)
        return;
    for (auto [tag, text] : { std::pair { "MobileEditor", juce::String (layout.mobile) },
                              { "DesktopEditorSize", juce::String (layout.size) },
                              { "MobileEditorSize", juce::String (layout.size) },
                              { "EditorWidth", juce::String (layout.width) },
                              { "EditorHeight", juce::String (layout.height) } })
        if (auto* e = chunk->getChildByName (tag))
        {
            // Emptied first, because addTextElement adds to the text already there.
            e->deleteAllChildElements();
            e->addTextElement (text);
        }
    host.restoreState (withPluginChunkXml (state, *chunk));
}

// Makes the plug-in's connection readable, so it handles whatever Xlib holds.
void nudge (::Display* display, ::Window window)
{
    XEvent event;
    std::memset (&event, 0, sizeof (event));
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom (display, "ZAL_TESTHOST_NUDGE", False);
    event.xclient.format = 32;
    // With an empty event mask the X server delivers the event to the client that created the
    // window, which is the plug-in's connection rather than this one.
    XSendEvent (display, window, False, NoEventMask, &event);
    // Xlib buffers requests, so without the flush the event could stay on this side.
    XFlush (display);
}

// A layout's picture for reference: nudged until the screen stays the same
// for a second.
juce::Image settledPicture (guitest::RealScreen& screen, juce::Component& editor, ::Display* display, ::Window plugin)
{
    juce::Image last;
    // Counts captures in a row that equal the one before. Five at 200 ms apart make the second of
    // stillness, and a single changed pixel starts the count again. The first capture has nothing
    // to compare with, so at least six are taken. After 20 seconds the latest picture is returned
    // even if it never settled.
    int same = 0;
    pumpUntil (
        [&] {
            nudge (display, plugin);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
            auto now = screen.capture (editor.getScreenBounds());
            same = last.isValid() && guitest::differingPixels (now, last, 0) == 0 ? same + 1 : 0;
            last = now;
            return same >= 5;
        },
        20000);
    return last;
}

} // namespace

bool runHostedEditorRedrawCheck (const juce::File& bundle)
{
    int failures = 0;
    auto check = [&failures] (bool ok, const juce::String& what) {
        std::cout << (ok ? "PASS " : "FAIL ") << what << "\n";
        failures += ok ? 0 : 1;
    };

    PluginHost host;
    juce::String error;
    if (! host.load (bundle, error))
    {
        check (false, "loading the plug-in: " + error);
        return false;
    }
    // The editor opens on the card, not on the loading screen.
    if (! host.waitUntilSounding (120000.0))
    {
        check (false, "the plug-in sounded within two minutes");
        return false;
    }

    // A connection of the check's own, used to find the plug-in's window and to send it events.
    auto* display = XOpenDisplay (nullptr);
    guitest::RealScreen screen;
    if (display == nullptr || ! screen.isOpen())
    {
        check (false, "no X display");
        return false;
    }

    // The host's background is magenta: where the plug-in draws nothing, it shows.
    juce::DocumentWindow window ("ZAL3 host", juce::Colours::magenta, 0, true);
    window.setUsingNativeTitleBar (true);
    std::unique_ptr<juce::AudioProcessorEditor> editor (host.plugin().createEditor());
    if (editor == nullptr)
    {
        check (false, "the plug-in has an editor");
        return false;
    }
    // The window shows the editor without owning it and follows its size; the unique_ptr remains
    // the owner, which fixes the order of the clean-up at the end.
    window.setContentNonOwned (editor.get(), true);
    window.setTopLeftPosition (60, 60);
    window.setVisible (true);
    ::Window plugin = 0;
    // The embedded window appears while messages are handled, so it is looked for repeatedly for
    // up to ten seconds.
    pumpUntil ([&] { return (plugin = findPluginWindow (*editor, display)) != 0; }, 10000);
    check (plugin != 0, "the plug-in's view is embedded in the host's window");

    // Tiny is exactly 0.6 times huge in both directions, while compact uses the other layout, so
    // the changes cover a pure rescale as well as a different arrangement.
    const Layout tiny { "tiny", "0", "1", 876, 480 }, huge { "huge", "0", "5", 1460, 800 },
        compact { "compact", "1", "1", 568, 320 };
    // True once the editor has the new size. That says nothing about its picture, which is
    // compared separately.
    auto reach = [&] (const Layout& layout) {
        applyLayout (host, layout);
        return pumpUntil ([&] { return editor->getWidth() == layout.width && editor->getHeight() == layout.height; }, 5000);
    };

    // Each layout's settled picture first.
    std::map<juce::String, juce::Image> reference;
    for (const auto* layout : { &tiny, &huge, &compact })
    {
        check (reach (*layout), juce::String ("the host's window follows the plug-in to ") + layout->name);
        reference[layout->name] = settledPicture (screen, *editor, display, plugin);
    }

    // Then the changes, with nothing to wake the plug-in but its own events;
    // a stale picture depends on how the events meet, so each change comes
    // more than once.
    const Layout* steps[] = { &tiny, &huge, &tiny, &compact, &huge, &compact, &tiny, &huge, &tiny, &huge, &compact };
    // The last reference was taken in compact, so the first change runs from compact to tiny.
    // Together the steps cover each direction between the three layouts, tiny to huge three times.
    const Layout* from = &compact;
    for (const auto* layout : steps)
    {
        const auto what = juce::String (from->name) + " to " + layout->name;
        // The following steps would start from an unknown layout, so the series stops here.
        if (! reach (*layout))
        {
            check (false, "the host's window follows the plug-in from " + what);
            break;
        }
        juce::Image shown;
        int differing = -1;
        const auto& expected = reference[layout->name];
        const bool matched = pumpUntil (
            [&] {
                juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
                shown = screen.capture (editor->getScreenBounds());
                differing = guitest::differingPixels (shown, expected);
                // Up to one pixel in 500 may differ: 2336 of the 1168000 in huge, 363 in compact.
                // A stale area of any size worth noticing exceeds that.
                return differing <= shown.getWidth() * shown.getHeight() / 500;
            },
            settleBoundMs);
        // Saved whether or not the picture matched, so a failure can be looked at afterwards.
        savePng (shown, "redraw-hosted-" + juce::String (from->name) + "-to-" + layout->name);
        check (matched, "from " + what + " the window shows the new picture within " + juce::String (settleBoundMs)
                            + " ms (" + juce::String (differing) + " pixels differ)");
        from = layout;
    }

    // A menu choice: the plug-in's View Size box on its settings page, the
    // size it has already chosen again, so the picture under the menu must
    // come back as it was.
    check (reach (tiny), "the host's window follows the plug-in to tiny for the menu");
    // Turns a point on a card 1752 units wide into a screen position. At tiny, 876 pixels wide,
    // the scale is 0.5, so (1148, 44) lies 574 right of and 22 below the editor's corner.
    const auto card = [&] (int x, int y) {
        const auto scale = editor->getWidth() / 1752.0;
        return editor->getScreenPosition() + juce::Point<int> { juce::roundToInt (x * scale), juce::roundToInt (y * scale) };
    };
    screen.click (card (1148, 44)); // the settings button
    const auto viewSizeBox = card (2 * 760, 2 * 172); // the settings page draws at twice its size
    const Pump pump = [] (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); };
    // Opens the menu and gives the centre of its first item of five, or nothing if no menu came
    // up.
    const auto firstItem = [&]() -> std::optional<juce::Point<int>> {
        if (auto menu = openComboMenu (screen, display, viewSizeBox, pump))
            return menuItemCentre (*menu, 0, 5);
        return {};
    };
    auto item = firstItem();
    check (item.has_value(), "the View Size box opens its menu");
    if (item.has_value())
    {
        screen.click (*item);
        // With the pointer where the choice leaves it.
        const auto beforeMenu = settledPicture (screen, *editor, display, plugin);
        item = firstItem();
        check (item.has_value(), "the View Size box opens its menu again");
        if (item.has_value())
        {
            screen.click (*item);
            juce::Image shown;
            int differing = -1;
            const bool matched = pumpUntil (
                [&] {
                    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
                    shown = screen.capture (editor->getScreenBounds());
                    differing = guitest::differingPixels (shown, beforeMenu);
                    // No pixel may differ here: size and pointer position are the same as in the
                    // picture taken before, so whatever differs is left over from the menu.
                    return differing == 0;
                },
                settleBoundMs);
            savePng (shown, "redraw-hosted-menu-choice");
            check (matched, "after a menu choice the menu's picture is gone within " + juce::String (settleBoundMs)
                                + " ms (" + juce::String (differing) + " pixels differ)");
        }
    }
    screen.park();

    // The window lets go of the editor before the editor is deleted, as it holds a pointer to it.
    // The pause then handles messages still under way before the connection closes.
    window.clearContentComponent();
    editor.reset();
    window.setVisible (false);
    pumpUntil ([] { return false; }, 200);
    XCloseDisplay (display);
    return failures == 0;
}
