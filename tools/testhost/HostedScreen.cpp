/*
 * Works the mouse on a hosted editor's screen and saves pictures of it. openComboMenu lists the
 * root window's children, clicks the box, then polls for a new override-redirect window;
 * menuItemCentre divides that window's area into rows, which gives clickAt a point to pick. The
 * pump runs between the steps so that the plug-in can handle the input.
 */
#include "tools/testhost/HostedScreen.h"

#include <X11/Xlib.h>

#include <cstdlib>
#include <set>

namespace
{
std::set<::Window> topLevelWindows (::Display* display)
{
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    std::set<::Window> windows;
    if (XQueryTree (display, DefaultRootWindow (display), &root, &parent, &children, &count) != 0)
        windows.insert (children, children + count);
    if (children != nullptr)
        XFree (children);
    return windows;
}

// A window that another client has mapped over everything since `before`
// (the plug-in's open menu), or 0.
::Window newOverrideRedirectWindow (::Display* display, const std::set<::Window>& before)
{
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    ::Window found = 0;
    if (XQueryTree (display, DefaultRootWindow (display), &root, &parent, &children, &count) == 0)
        return 0;
    for (unsigned int i = 0; i < count && found == 0; ++i)
    {
        XWindowAttributes a {};
        // A menu window that is created but not yet mapped fails the IsViewable test and is found
        // by a later poll.
        if (before.count (children[i]) == 0 && XGetWindowAttributes (display, children[i], &a) != 0
            && a.override_redirect && a.map_state == IsViewable)
            found = children[i];
    }
    if (children != nullptr)
        XFree (children);
    return found;
}
} // namespace

void clickAt (guitest::RealScreen& screen, juce::Point<int> point, const Pump& pump)
{
    screen.moveTo (point);
    pump (50);
    screen.button (true);
    pump (50);
    screen.button (false);
}

std::optional<juce::Rectangle<int>> openComboMenu (guitest::RealScreen& screen, void* display, juce::Point<int> box,
                                                   const Pump& pump)
{
    auto* d = static_cast<::Display*> (display);
    // Must come before the click, or the menu would count as an old window and never be found.
    const auto before = topLevelWindows (d);
    clickAt (screen, box, pump);
    ::Window menu = 0;
    const auto end = juce::Time::getMillisecondCounter() + 3000;
    while ((menu = newOverrideRedirectWindow (d, before)) == 0)
    {
        if (juce::Time::getMillisecondCounter() > end)
            return {};
        pump (10);
    }
    pump (300);
    ::Window root = 0, child = 0;
    int x = 0, y = 0;
    unsigned int w = 0, h = 0, border = 0, depth = 0;
    XGetGeometry (d, menu, &root, &x, &y, &w, &h, &border, &depth);
    // XGetGeometry gives a position relative to the parent window, so x and y are replaced by the
    // menu's corner in root coordinates.
    XTranslateCoordinates (d, menu, root, 0, 0, &x, &y, &child);
    return juce::Rectangle<int> (x, y, (int) w, (int) h);
}

juce::Point<int> menuItemCentre (juce::Rectangle<int> menu, int index, int count)
{
    // Assumes rows of equal height. Item 1 of 5 in a menu 100 high at y 40 lies at 40 + 100 * 3 /
    // 10 = 70, the middle of the second row.
    return { menu.getCentreX(), menu.getY() + menu.getHeight() * (2 * index + 1) / (2 * count) };
}

void savePng (const juce::Image& image, const juce::String& name)
{
    const auto* chosen = std::getenv ("ZAL_TESTHOST_IMAGES");
    const auto folder = chosen != nullptr ? juce::File (chosen)
                                          : juce::File::getCurrentWorkingDirectory().getChildFile ("gui-images");
    folder.createDirectory();
    const auto file = folder.getChildFile (name + ".png");
    // FileOutputStream writes on at the end of an existing file, so an old picture must go first.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
}
