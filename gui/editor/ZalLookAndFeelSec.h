#pragma once

#include "gui/editor/ZalLookAndFeel.h"

// Time knobs: milliseconds below one second, then seconds with fewer
// decimals as the value grows.
class ZalLookAndFeelSec : public ZalLookAndFeel
{
public:
    juce::String getSliderValueText (juce::Slider& slider) override;
    static juce::String textFor (double value, const juce::String& ownText);
};
