#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kdjuce
{
// Keeps the keyboard focus on an overlay (an alert laid over its parent)
// while it lives: focus that lands on the parent or on anything behind the
// overlay goes back to it. A window that gets the input focus back (after a
// file dialog or another program's window) gives it to the component that
// had it before, which now lies under the overlay: Return would press that
// button instead of answering. What lies in front of the overlay (a later
// alert) keeps its focus. Message thread.
class OverlayFocus : private juce::FocusChangeListener
{
public:
    explicit OverlayFocus(juce::Component& overlay);
    ~OverlayFocus() override;

private:
    void globalFocusChanged(juce::Component* focused) override;
    bool isCovered(const juce::Component& focused) const;

    juce::Component& overlay;

    JUCE_DECLARE_NON_COPYABLE(OverlayFocus)
};
} // namespace kdjuce
