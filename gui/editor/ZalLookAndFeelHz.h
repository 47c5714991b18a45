#pragma once

#include "gui/editor/ZalLookAndFeel.h"

// Frequency knobs: up to 1000 the knob's own text and "Hz", above that kHz.
class ZalLookAndFeelHz : public ZalLookAndFeel
{
public:
    juce::String getSliderValueText (juce::Slider& slider) override;
    static juce::String textFor (double value, const juce::String& ownText);
};
