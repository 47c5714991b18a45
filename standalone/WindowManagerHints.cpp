/*
 * Puts a window's smallest size and proportions into its X size hints, and reads back whether the
 * window manager has maximized it. While any rule lives, JUCE's pointer to XSetWMNormalHints leads
 * to a function here that finds the rule for the window being written, asks it for its needs and
 * passes an amended copy on to the original call. The rule's own write takes the same route, so it
 * fills in only place and size.
 */
#include "standalone/JuceX11Call.h"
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

// Gives an empty target when there is no X11 window system; callers test both fields before any X
// call.
Target targetOf (juce::ComponentPeer& peer)
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    if (windowSystem == nullptr || ! windowSystem->isX11Available())
        return {};
    return { windowSystem->getDisplay(), (::Window) (juce::pointer_sized_uint) peer.getNativeHandle() };
}

// Converts the needs to physical pixels and replaces only the minimum, aspect and base hints; the
// other fields stay as the caller set them.
void applyNeeds (const SizeNeeds& needs, double scale, XSizeHints& hints)
{
    const auto physical = [scale] (double v) { return juce::roundToInt (v * scale); };
    hints.flags &= ~(PMinSize | PAspect | PBaseSize);
    hints.flags |= PMinSize;
    hints.min_width = juce::jmax (1, physical (needs.minimum.x));
    hints.min_height = juce::jmax (1, physical (needs.minimum.y));
    const int baseHeight = juce::jmax (0, physical (needs.baseHeight));
    const int smallestHeight = hints.min_height - baseHeight;
    if (needs.aspect > 0.0 && smallestHeight > 0)
    {
        // A pixel either way at the smallest size: the window manager must
        // take a size it rounded itself (openbox cuts the fraction) when the
        // window asks for it again, or each start loses a pixel.
        const double slack = (needs.aspect + 1.0) / smallestHeight;
        constexpr int denominator = 100000;
        hints.flags |= PAspect | PBaseSize;
        hints.min_aspect.x = (int) std::floor ((needs.aspect - slack) * denominator);
        hints.max_aspect.x = (int) std::ceil ((needs.aspect + slack) * denominator);
        hints.min_aspect.y = hints.max_aspect.y = denominator;
        hints.base_width = 0;
        // Window managers subtract the base size before they check the aspect, so the proportions
        // hold for the area without this strip.
        hints.base_height = baseHeight;
    }
}
} // namespace

// The rules of the windows that have one, and JUCE's X call that every write
// of size hints (JUCE's and ours) goes through, ruled on the way.
struct SizeHintsRules
{
    static juce::Array<SizeHintsRule*>& all()
    {
        static juce::Array<SizeHintsRule*> rules;
        return rules;
    }

    static JuceX11Call<juce::X11Symbols::XSetWMNormalHints>& write()
    {
        static JuceX11Call<juce::X11Symbols::XSetWMNormalHints> call { &juce::X11Symbols::xSetWMNormalHints, &writeRuled };
        return call;
    }

    static void writeRuled (::Display* display, ::Window window, XSizeHints* hints)
    {
        // Declared outside the loop because `hints` may point to it until the final call; the
        // caller's structure is never altered.
        XSizeHints ruled {};
        if (hints != nullptr)
            for (auto* rule : all())
                if (auto* peer = rule->window.getPeer();
                    peer != nullptr && (::Window) (juce::pointer_sized_uint) peer->getNativeHandle() == window)
                {
                    SizeNeeds needs;
                    // When the rule returns false, the hints go through as they came.
                    if (rule->needs != nullptr && rule->needs (needs))
                    {
                        ruled = *hints;
                        applyNeeds (needs, peer->getPlatformScaleFactor(), ruled);
                        hints = &ruled;
                    }
                    break;
                }
        if (write().juces != nullptr)
            write().juces (display, window, hints);
    }
};

SizeHintsRule::SizeHintsRule (juce::Component& w, std::function<bool (SizeNeeds&)> n) : window (w), needs (std::move (n))
{
    SizeHintsRules::all().add (this);
    SizeHintsRules::write().replace();
}

SizeHintsRule::~SizeHintsRule()
{
    // Removed from the list before the test, so the last rule to go gives JUCE its own call back.
    SizeHintsRules::all().removeFirstMatchingValue (this);
    if (SizeHintsRules::all().isEmpty())
        SizeHintsRules::write().restore();
}

void SizeHintsRule::write()
{
    auto* peer = window.getPeer();
    if (peer == nullptr)
        return;
    const auto target = targetOf (*peer);
    if (target.display == nullptr || target.window == 0 || ! SizeHintsRules::write().replace())
        return;
    XSizeHints hints {};
    // The place and size asked for, as JUCE gives them.
    const auto bounds = (peer->getBounds().toDouble() * peer->getPlatformScaleFactor()).toNearestInt();
    hints.flags = USPosition | USSize;
    hints.x = bounds.getX();
    hints.y = bounds.getY();
    hints.width = bounds.getWidth();
    hints.height = bounds.getHeight();
    juce::XWindowSystemUtilities::ScopedXLock xLock;
    // Called through JUCE's symbol table, where the replacement sits, so the rule's minimum and
    // aspect are added on the way.
    juce::X11Symbols::getInstance()->xSetWMNormalHints (target.display, target.window, &hints);
}

// Any one of the three states counts, so a window maximized in a single direction or shown
// fullscreen gives true. A failed lookup gives false.
bool isMaximised (juce::ComponentPeer& peer)
{
    const auto target = targetOf (peer);
    if (target.display == nullptr || target.window == 0)
        return false;
    // True asks only for an atom that already exists; None means no client has created it, so no
    // window can carry that state.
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
        // Xlib hands format 32 data over as an array of longs, even where a long has 64 bits,
        // which matches Atom.
        const auto* atoms = reinterpret_cast<const Atom*> (data);
        for (unsigned long i = 0; i < count; ++i)
            for (const auto w : wide)
                maximised = maximised || (w != None && atoms[i] == w);
    }
    XFree (data);
    return maximised;
}
} // namespace zal::standalone
