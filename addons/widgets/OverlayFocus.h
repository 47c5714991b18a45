#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kdjuce
{
// Keeps the keyboard focus on an overlay (an alert laid over its parent)
// while it lives: focus that lands anywhere else in the overlay's window
// goes back to it, unless on something in front of the overlay and over it
// (a later alert); other windows are left alone. A window that gets the
// input focus back (after a file dialog or another program's window) gives
// it to the component that had it before, or to one of its own choice: a
// button under the overlay or beside it, which Return would press instead
// of answering. Message thread.
class OverlayFocus : private juce::FocusChangeListener
{
public:
    explicit OverlayFocus(juce::Component& overlay);
    ~OverlayFocus() override;

private:
    void globalFocusChanged(juce::Component* focused) override;
    bool isUnder(const juce::Component& focused) const;

    juce::Component& overlay;

    JUCE_DECLARE_NON_COPYABLE(OverlayFocus)
};
} // namespace kdjuce
