#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A round indicator light: black, with its colour laid over at an opacity of
// its value (0 .. 1); or, given a vertical film strip, the frame of the strip
// that the value selects. Repaints only when the value or the colour changes.
class ZalLed : public juce::Component
{
public:
    ZalLed() = default;

    void setLedColour (juce::uint32 argb);
    juce::uint32 getLedColour() const { return colour; }
    // A NaN counts as 0.
    void setValue (float newValue);
    float getValue() const { return value; }

    // A film strip of numFrames (at least 1) frames stacked top to bottom;
    // not owned, null for the plain light.
    void setFilmStrip (const juce::Image* strip, int numFrames);
    // The strip frame paint draws for the current value.
    int getFrameIndex() const;

    void paint (juce::Graphics& g) override;

private:
    const juce::Image* image = nullptr;
    int numFrames = 0;
    juce::uint32 colour = 0;
    float value = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZalLed)
};
