#include "standalone/JuceX11Call.h"
#include "standalone/UnmovedWindowNotice.h"

#include <X11/Xlib.h>

namespace zal::standalone
{
// The windows that have a filter, and JUCE's X call that every event it
// handles comes through, filtered on the way.
struct UnmovedWindowNotices
{
    static juce::Array<UnmovedWindowNotice*>& all()
    {
        static juce::Array<UnmovedWindowNotice*> filters;
        return filters;
    }

    static JuceX11Call<juce::X11Symbols::XNextEvent>& read()
    {
        static JuceX11Call<juce::X11Symbols::XNextEvent> call { &juce::X11Symbols::xNextEvent, &readFiltered };
        return call;
    }

    // A notice the window manager sent (not the server's own of a real
    // change) that repeats the place and size JUCE already has, with no
    // change of stacking.
    static bool repeatsKnownPlace (const XConfigureEvent& notice)
    {
        if (notice.send_event == False || notice.above != None)
            return false;
        for (auto* filter : all())
            if (auto* peer = filter->window.getPeer();
                peer != nullptr && (::Window) (juce::pointer_sized_uint) peer->getNativeHandle() == notice.window)
            {
                const auto known = (peer->getBounds().toDouble() * peer->getPlatformScaleFactor()).toNearestInt();
                return known == juce::Rectangle<int> (notice.x, notice.y, notice.width, notice.height);
            }
        return false;
    }

    static int readFiltered (::Display* display, XEvent* event)
    {
        const int result = read().juces != nullptr ? read().juces (display, event) : 0;
        // JUCE reads its window's place again at a gravity notice, as at a
        // configure notice, but leaves open menus alone. The two share the
        // fields JUCE reads.
        if (event != nullptr && event->type == ConfigureNotify && repeatsKnownPlace (event->xconfigure))
            event->type = GravityNotify;
        return result;
    }
};

UnmovedWindowNotice::UnmovedWindowNotice (juce::Component& w) : window (w)
{
    UnmovedWindowNotices::all().add (this);
    UnmovedWindowNotices::read().replace();
}

void UnmovedWindowNotice::attach()
{
    UnmovedWindowNotices::read().replace();
}

UnmovedWindowNotice::~UnmovedWindowNotice()
{
    UnmovedWindowNotices::all().removeFirstMatchingValue (this);
    if (UnmovedWindowNotices::all().isEmpty())
        UnmovedWindowNotices::read().restore();
}
} // namespace zal::standalone
