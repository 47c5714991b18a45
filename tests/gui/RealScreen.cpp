// JUCE's own display connection is needed: the X headers come in with JUCE.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "RealScreen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <poll.h>

namespace guitest
{
namespace
{
// The header stores the connection as a plain void pointer, which keeps Xlib's types and macros
// out of the files that include it.
Display* x (void* d)
{
    return static_cast<Display*> (d);
}
} // namespace

// A null name makes Xlib use the DISPLAY variable. If the connection fails, display stays null,
// park does nothing and isOpen returns false; check that before moving or pressing.
RealScreen::RealScreen() : display (XOpenDisplay (nullptr))
{
    park();
}

RealScreen::~RealScreen()
{
    if (display == nullptr)
        return;
    // The cover and the button both need the connection, so they are dealt with before it closes.
    // Releasing the button keeps a press from an unfinished test from staying held on the server.
    uncover();
    button (false);
    park();
    XCloseDisplay (x (display));
}

void RealScreen::moveTo (juce::Point<int> screen)
{
    // Screen -1 means the one the pointer is on now. XSync waits until the server has processed
    // the request, not until the program has handled the resulting event; False keeps queued
    // events.
    XTestFakeMotionEvent (x (display), -1, screen.x, screen.y, CurrentTime);
    XSync (x (display), False);
}

void RealScreen::button (bool down)
{
    XTestFakeButtonEvent (x (display), 1, down ? True : False, CurrentTime);
    XSync (x (display), False);
}

void RealScreen::click (juce::Point<int> screen)
{
    moveTo (screen);
    // Lets the program handle the move before the press, and below the press before the release.
    // Nothing is pumped after the release, so the caller must run the message loop to see the
    // click's effect.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    button (true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    button (false);
}

void RealScreen::park()
{
    if (display == nullptr)
        return;
    const int screen = DefaultScreen (x (display));
    // Coordinates start at 0, so a 1280 by 1024 screen parks the pointer at (1279, 1023).
    moveTo ({ DisplayWidth (x (display), screen) - 1, DisplayHeight (x (display), screen) - 1 });
}

// Reads the root window, so overlapping windows appear as displayed. The area must lie within the
// screen, or X refuses the request. Without a connection, or for an empty area, the result is a
// black image of at least 1 by 1 pixel.
juce::Image RealScreen::capture (juce::Rectangle<int> area)
{
    juce::Image image (juce::Image::RGB, juce::jmax (1, area.getWidth()), juce::jmax (1, area.getHeight()), true);
    if (display == nullptr || area.isEmpty())
        return image;
    auto* d = x (display);
    auto* shot = XGetImage (d, DefaultRootWindow (d), area.getX(), area.getY(), (unsigned) area.getWidth(),
                            (unsigned) area.getHeight(), AllPlanes, ZPixmap);
    if (shot == nullptr)
        return image;
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
    for (int py = 0; py < area.getHeight(); ++py)
        for (int px = 0; px < area.getWidth(); ++px)
        {
            const auto value = XGetPixel (shot, px, py);
            // Expects eight bits per channel with red highest: 0x336699 gives red 0x33, green 0x66
            // and blue 0x99.
            pixels.setPixelColour (px, py, juce::Colour ((juce::uint8) ((value >> 16) & 0xff),
                                                         (juce::uint8) ((value >> 8) & 0xff), (juce::uint8) (value & 0xff)));
        }
    XDestroyImage (shot);
    return image;
}

juce::Rectangle<int> RealScreen::windowBounds (void* nativeWindow)
{
    ::Window root = 0;
    int wx = 0, wy = 0;
    unsigned int width = 0, height = 0, border = 0, depth = 0;
    // XGetGeometry returns zero on failure, which gives an empty rectangle. The position is
    // relative to the parent window, which may be a window manager's frame, and the size leaves
    // out the border.
    if (display == nullptr || nativeWindow == nullptr
        || XGetGeometry (x (display), (::Window) nativeWindow, &root, &wx, &wy, &width, &height, &border, &depth) == 0)
        return {};
    return { wx, wy, (int) width, (int) height };
}

void RealScreen::cover (juce::Rectangle<int> area)
{
    // Only one cover exists at a time; a second call replaces the first.
    uncover();
    auto* d = x (display);
    XSetWindowAttributes attributes {};
    // Keeps a window manager from moving or framing the window, so it lies exactly on the area.
    // The server paints the background itself, so no Expose handling is needed here.
    attributes.override_redirect = True;
    attributes.background_pixel = WhitePixel (d, DefaultScreen (d));
    coverWindow = XCreateWindow (d, DefaultRootWindow (d), area.getX(), area.getY(), (unsigned) area.getWidth(),
                                 (unsigned) area.getHeight(), 0, CopyFromParent, InputOutput, CopyFromParent,
                                 CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised (d, coverWindow);
    XSync (d, False);
}

void RealScreen::uncover()
{
    if (coverWindow == 0)
        return;
    XDestroyWindow (x (display), coverWindow);
    XSync (x (display), False);
    // Cleared so that a repeated call, such as the destructor's, does not destroy the window
    // twice.
    coverWindow = 0;
}

int differingPixels (const juce::Image& a, const juce::Image& b, int tolerance)
{
    // Different sizes count as the larger pixel total: 10 by 10 against 20 by 10 gives 200.
    if (a.getBounds() != b.getBounds())
        return juce::jmax (a.getWidth() * a.getHeight(), b.getWidth() * b.getHeight());
    int count = 0;
    const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData pb (b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto ca = pa.getPixelColour (x, y), cb = pb.getPixelColour (x, y);
            // The limit itself still passes: with a tolerance of 24, red 100 against 124 is equal
            // and against 125 differs. Alpha is not compared.
            if (std::abs (ca.getRed() - cb.getRed()) > tolerance || std::abs (ca.getGreen() - cb.getGreen()) > tolerance
                || std::abs (ca.getBlue() - cb.getBlue()) > tolerance)
                ++count;
        }
    return count;
}

namespace
{
// Notes whether Xlib's queue holds an event that shows the fault while it
// waits there; takes none out of the queue.
Bool notesWindowEvent (Display*, XEvent* event, XPointer found)
{
    if (event->type == Expose || event->type == ConfigureNotify || event->type == ButtonRelease)
        *reinterpret_cast<bool*> (found) = true;
    // Refusing each event makes XCheckIfEvent look through the whole queue and remove nothing, so
    // the program still receives the events later.
    return False;
}
} // namespace

bool readWindowEventsEarly (int busyMs)
{
    // This is JUCE's own connection, not a RealScreen's, because only its queue holds the events
    // meant for the program's windows.
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, busyMs);
    for (;;)
    {
        // A reply: Xlib reads whatever arrived before it into its queue.
        juce::ignoreUnused (juce::Desktop::getMousePosition());
        if (display == nullptr)
            return false;
        bool found = false;
        XEvent unused;
        XCheckIfEvent (display, &unused, notesWindowEvent, reinterpret_cast<XPointer> (&found));
        const auto now = juce::Time::getMillisecondCounter();
        // Tested after the look at the queue, so even a busyMs of 0 checks once. Past this point
        // now is below end, which keeps the poll timeout positive.
        if (found || now >= end)
            return found;
        // Sleeps until the server sends the connection something more.
        pollfd connection { ConnectionNumber (display), POLLIN, 0 };
        poll (&connection, 1, (int) (end - now));
    }
}
} // namespace guitest
