#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A small indicator: black, with its colour laid over at an opacity of its
// value (0 .. 1). Repaints only when the value or the colour changes.
class ZalLed : public juce::Component
{
public:
    ZalLed() = default;

    void setLedColour (juce::uint32 argb);
    juce::uint32 getLedColour() const { return colour; }
    void setValue (float newValue);
    float getValue() const { return value; }

    void paint (juce::Graphics& g) override;

private:
    juce::uint32 colour = 0;
    float value = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZalLed)
};
