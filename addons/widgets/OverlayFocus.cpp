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
    if (focused != nullptr && focused != &overlay && ! overlay.isParentOf(focused) && overlay.isShowing()
        && isUnder(*focused))
        overlay.grabKeyboardFocus();
}

bool OverlayFocus::isUnder(const juce::Component& focused) const
{
    // Up from the overlay to the closest component that holds both: there
    // the branch that holds the focused one lies in front of the overlay's
    // and over the overlay, or not.
    for (const juce::Component* branch = &overlay; const auto* parent = branch->getParentComponent(); branch = parent)
    {
        if (parent == &focused)
            return true;
        if (parent->isParentOf(&focused))
        {
            const auto* other = &focused;
            while (other->getParentComponent() != parent)
                other = other->getParentComponent();
            const bool inFront = parent->getIndexOfChildComponent(other) > parent->getIndexOfChildComponent(branch);
            return ! (inFront && other->getScreenBounds().intersects(overlay.getScreenBounds()));
        }
    }
    return false; // another window
}
} // namespace kdjuce
