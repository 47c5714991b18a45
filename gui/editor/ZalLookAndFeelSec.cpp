/*
 * Labels time knobs with a unit and a precision that suit the size of the value.
 */
#include "gui/editor/ZalLookAndFeelSec.h"

#include <cmath>

juce::String ZalLookAndFeelSec::textFor (double value, const juce::String& ownText)
{
    // The fraction of a millisecond is cut, not rounded: 0.0015 reads "1ms".
    if (value < 1.0)
        return juce::String ((juce::int64) std::trunc (value * 1000.0)) + "ms";
    if (value < 10.0)
        return juce::String (value, 2) + "s";
    if (value < 100.0)
        return juce::String (value, 1) + "s";
    return ownText + "s";
}

juce::String ZalLookAndFeelSec::getSliderValueText (juce::Slider& slider)
{
    const auto v = slider.getValue();
    return textFor (v, slider.getTextFromValue (v));
}
