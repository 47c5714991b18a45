#pragma once

// JUCE's X connection comes with its X headers.
#ifndef JUCE_GUI_BASICS_INCLUDE_XHEADERS
 #define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#endif
#include <juce_gui_basics/juce_gui_basics.h>

namespace zal::standalone
{
// One of JUCE's X calls (a member of its X11Symbols) with ours in its place:
// every call JUCE makes of it, for any window, comes through ours, which
// calls on to JUCE's own.
template <typename Call>
struct JuceX11Call
{
    Call juce::X11Symbols::*member;
    Call ours;
    Call juces = nullptr;

    // Puts ours in JUCE's place (once); false without X.
    bool replace()
    {
        auto* symbols = juce::X11Symbols::getInstanceWithoutCreating();
        auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
        if (symbols == nullptr || windowSystem == nullptr || ! windowSystem->isX11Available())
            return false;
        if (symbols->*member != ours)
        {
            juces = symbols->*member;
            symbols->*member = ours;
        }
        return true;
    }

    void restore()
    {
        if (auto* symbols = juce::X11Symbols::getInstanceWithoutCreating())
            if (symbols->*member == ours && juces != nullptr)
                symbols->*member = juces;
    }
};
} // namespace zal::standalone
