#include "addons/widgets/OverlayFocus.h"

namespace kdjuce
{
OverlayFocus::OverlayFocus(juce::Component& o) : overlay(o)
{
    juce::Desktop::getInstance().addFocusChangeListener(this);
}

OverlayFocus::~OverlayFocus()
{
    juce::Desktop::getInstance().removeFocusChangeListener(this);
}

void OverlayFocus::globalFocusChanged(juce::Component* focused)
{
    if (focused != nullptr && overlay.isShowing() && isCovered(*focused))
        overlay.grabKeyboardFocus();
}

bool OverlayFocus::isCovered(const juce::Component& focused) const
{
    const auto* parent = overlay.getParentComponent();
    if (parent == nullptr)
        return false;
    if (&focused == parent)
        return true;
    // The parent's child that holds the focused component, behind the overlay or not.
    const auto* child = &focused;
    while (child != nullptr && child->getParentComponent() != parent)
        child = child->getParentComponent();
    return child != nullptr && child != &overlay
        && parent->getIndexOfChildComponent(child) < parent->getIndexOfChildComponent(&overlay);
}
} // namespace kdjuce
