// JUCE's X connection comes with its X headers.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "standalone/WindowManagerHints.h"

#include <cmath>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace zal::standalone
{
namespace
{
struct Target
{
    Display* display = nullptr;
    ::Window window = 0;
};

Target targetOf (juce::ComponentPeer& peer)
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    if (windowSystem == nullptr || ! windowSystem->isX11Available())
        return {};
    return { windowSystem->getDisplay(), (::Window) (juce::pointer_sized_uint) peer.getNativeHandle() };
}
} // namespace

void setSizeHints (juce::ComponentPeer& peer, juce::Point<int> minimum, double aspect, int baseHeight)
{
    const auto target = targetOf (peer);
    if (target.display == nullptr || target.window == 0)
        return;
    XSizeHints hints {};
    // The place and size asked for, as JUCE gives them: a window manager
    // that finds no place in the hints puts a new window where it likes.
    const auto bounds = (peer.getBounds().toDouble() * peer.getPlatformScaleFactor()).toNearestInt();
    hints.flags = USPosition | USSize | PMinSize;
    hints.x = bounds.getX();
    hints.y = bounds.getY();
    hints.width = bounds.getWidth();
    hints.height = bounds.getHeight();
    hints.min_width = juce::jmax (1, minimum.x);
    hints.min_height = juce::jmax (1, minimum.y);
    const int smallestHeight = minimum.y - baseHeight;
    if (aspect > 0.0 && smallestHeight > 0)
    {
        // A pixel either way at the smallest size: the window manager must
        // take a size it rounded itself (openbox cuts the fraction) when the
        // window asks for it again, or each start loses a pixel.
        const double slack = (aspect + 1.0) / smallestHeight;
        constexpr int denominator = 100000;
        hints.flags |= PAspect | PBaseSize;
        hints.min_aspect.x = (int) std::floor ((aspect - slack) * denominator);
        hints.max_aspect.x = (int) std::ceil ((aspect + slack) * denominator);
        hints.min_aspect.y = hints.max_aspect.y = denominator;
        hints.base_width = 0;
        hints.base_height = juce::jmax (0, baseHeight);
    }
    XSetWMNormalHints (target.display, target.window, &hints);
}

bool isMaximised (juce::ComponentPeer& peer)
{
    const auto target = targetOf (peer);
    if (target.display == nullptr || target.window == 0)
        return false;
    const auto stateAtom = XInternAtom (target.display, "_NET_WM_STATE", True);
    if (stateAtom == None)
        return false;
    const Atom wide[] = { XInternAtom (target.display, "_NET_WM_STATE_MAXIMIZED_VERT", True),
                          XInternAtom (target.display, "_NET_WM_STATE_MAXIMIZED_HORZ", True),
                          XInternAtom (target.display, "_NET_WM_STATE_FULLSCREEN", True) };
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty (target.display, target.window, stateAtom, 0, 64, False, XA_ATOM, &type, &format, &count,
                            &remaining, &data)
            != Success
        || data == nullptr)
        return false;
    bool maximised = false;
    if (type == XA_ATOM && format == 32)
    {
        const auto* atoms = reinterpret_cast<const Atom*> (data);
        for (unsigned long i = 0; i < count; ++i)
            for (const auto w : wide)
                maximised = maximised || (w != None && atoms[i] == w);
    }
    XFree (data);
    return maximised;
}
} // namespace zal::standalone
