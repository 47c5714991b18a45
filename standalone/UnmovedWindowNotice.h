#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zal::standalone
{
// While it lives, a window manager's own notice that `window` is where it
// already was (openbox sends one when it activates the window, which JUCE
// asks for at every click) reaches JUCE as the no-op it is. JUCE takes every
// configure notice of a window with a title bar for a drag of that bar and
// closes any open menu: on a busy machine the notice of the click that
// opened a menu came after the menu and closed it at once, click after click.
// A real move or resize still closes it.
class UnmovedWindowNotice
{
public:
    explicit UnmovedWindowNotice (juce::Component& window);
    ~UnmovedWindowNotice();

    // JUCE's X connection may come only with the window's place on the
    // desktop: called again from then on, it puts the filter in place.
    void attach();

private:
    friend struct UnmovedWindowNotices;
    juce::Component& window;

    JUCE_DECLARE_NON_COPYABLE (UnmovedWindowNotice)
};
} // namespace zal::standalone
