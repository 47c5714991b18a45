#include "gui/editor/ZalLed.h"

#include <cmath>

void ZalLed::setLedColour (juce::uint32 argb)
{
    if (argb == colour)
        return;
    colour = argb;
    repaint();
}

void ZalLed::setValue (float newValue)
{
    // NaN is never equal to itself: it would repaint forever and draw nothing useful.
    if (std::isnan (newValue))
        newValue = 0.0f;
    if (newValue == value)
        return;
    value = newValue;
    repaint();
}

void ZalLed::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
    g.setColour (juce::Colour (colour).withMultipliedAlpha (juce::jlimit (0.0f, 1.0f, value)));
    g.fillAll();
}
