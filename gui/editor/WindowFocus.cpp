// The X headers come in only here: their macros (None, Status, Bool) clash
// with ordinary code.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "gui/editor/WindowFocus.h"

namespace zal
{
namespace
{
#if JUCE_LINUX || JUCE_BSD
// Whether a component of `peer`'s window may take the keyboard: the X input
// focus is on a window of ours, or was on the root and has been taken back.
// Only the root holds a focus that a window of ours let go of (it reverts to
// its parent). PointerRoot is a focus-follows-mouse set-up's choice, None a
// window manager's, any other window another client's: JUCE's own grab
// would move the X focus, so the keyboard stays where it is.
bool mayTakeKeyboard (juce::ComponentPeer& peer)
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    if (windowSystem == nullptr || ! windowSystem->isX11Available() || windowSystem->getDisplay() == nullptr)
        return true;
    auto* display = windowSystem->getDisplay();
    auto& x = *juce::X11Symbols::getInstance();
    const auto window = (::Window) peer.getNativeHandle();
    if (window == 0)
        return false;

    juce::XWindowSystemUtilities::ScopedXLock lock;
    ::Window focused = 0;
    int revertTo = 0;
    x.xGetInputFocus (display, &focused, &revertTo);
    if (focused == x.xRootWindow (display, x.xDefaultScreen (display)))
    {
        x.xSetInputFocus (display, window, RevertToParent, CurrentTime);
        return true;
    }
    for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
        if (auto* ours = juce::ComponentPeer::getPeer (i); ours != nullptr && (::Window) ours->getNativeHandle() == focused)
            return true;
    return false;
}
#endif
} // namespace

void takeKeyboardFocusBack (juce::Component& component)
{
    if (! component.isShowing())
        return;
#if JUCE_LINUX || JUCE_BSD
    if (auto* peer = component.getPeer(); peer != nullptr && ! mayTakeKeyboard (*peer))
        return;
#endif
    component.grabKeyboardFocus();
}
} // namespace zal
