/*
 * Closes an open value-box editor before handing a press, drag or wheel move to the normal slider
 * handling. That order ends the edit before the slider can change its value.
 */
#include "addons/widgets/KdSlider.h"

#include "addons/widgets/KdLabel.h"

namespace kdjuce
{
KdSlider::KdSlider(const juce::String& componentName) : juce::Slider(componentName) {}

KdSlider::~KdSlider()
{
    // The value box came from the look-and-feel; let it go before the slider.
    setLookAndFeel(nullptr);
}

void KdSlider::hideValueBoxEditor()
{
    // Searches direct children only and stops at the first label with an open editor; with none
    // open, nothing happens.
    for (auto* child : getChildren())
        if (auto* label = dynamic_cast<KdLabel*>(child); label != nullptr && label->isInlineEditorOpen())
        {
            label->hideInlineEditor(false);
            return;
        }
}

void KdSlider::mouseDown(const juce::MouseEvent& e)
{
    hideValueBoxEditor();
    juce::Slider::mouseDown(e);
}

void KdSlider::mouseDrag(const juce::MouseEvent& e)
{
    hideValueBoxEditor();
    juce::Slider::mouseDrag(e);
}

void KdSlider::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    hideValueBoxEditor();
    juce::Slider::mouseWheelMove(e, wheel);
}
} // namespace kdjuce
