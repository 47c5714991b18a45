/*
 * Labels frequency knobs, shortening large values to kHz.
 */
#include "gui/editor/ZalLookAndFeelHz.h"

juce::String ZalLookAndFeelHz::textFor (double value, const juce::String& ownText)
{
    if (value >= 10000.0)
        return juce::String (value / 1000.0, 1) + "kHz";
    // Exactly 1000 stays in Hz; 1500 reads "1.50kHz" and 12000 reads "12.0kHz".
    if (value > 1000.0)
        return juce::String (value / 1000.0, 2) + "kHz";
    return ownText + "Hz";
}

juce::String ZalLookAndFeelHz::getSliderValueText (juce::Slider& slider)
{
    const auto v = slider.getValue();
    return textFor (v, slider.getTextFromValue (v));
}
