// The X headers come in only here: their macros (None, Status, Bool) clash
// with ordinary code.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "gui/editor/WindowFocus.h"

namespace zal
{
namespace
{
#if JUCE_LINUX || JUCE_BSD
void takeInputFocusFromTheRoot (juce::ComponentPeer& peer)
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    if (windowSystem == nullptr || ! windowSystem->isX11Available() || windowSystem->getDisplay() == nullptr)
        return;
    auto* display = windowSystem->getDisplay();
    auto& x = *juce::X11Symbols::getInstance();
    const auto window = (::Window) peer.getNativeHandle();

    juce::XWindowSystemUtilities::ScopedXLock lock;
    ::Window focused = 0;
    int revertTo = 0;
    x.xGetInputFocus (display, &focused, &revertTo);
    const auto root = x.xRootWindow (display, x.xDefaultScreen (display));
    if (window != 0 && (focused == None || focused == PointerRoot || focused == root))
        x.xSetInputFocus (display, window, RevertToParent, CurrentTime);
}
#endif
} // namespace

void takeKeyboardFocusBack (juce::Component& component)
{
    if (! component.isShowing())
        return;
#if JUCE_LINUX || JUCE_BSD
    if (auto* peer = component.getPeer())
        takeInputFocusFromTheRoot (*peer);
#endif
    component.grabKeyboardFocus();
}
} // namespace zal
