/*
 * Turns a stored value into either a tinted disc or one frame of a film strip. The setters store
 * their input and request a repaint, and paint then reads that state, asking getFrameIndex for the
 * frame when a strip is set.
 */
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

void ZalLed::setFilmStrip (const juce::Image* strip, int frames)
{
    image = strip;
    numFrames = juce::jmax (1, frames);
    repaint();
}

int ZalLed::getFrameIndex() const
{
    if (numFrames <= 0)
        return 0;
    // With 4 frames, 0.5 gives position 2 and frame 2, while 0.75 and above stay on frame 3.
    // Clamping happens before the cast because a huge float would not fit an int.
    const float position = (float) numFrames * value;
    if (position <= 0.0f)
        return 0;
    return position >= (float) (numFrames - 1) ? numFrames - 1 : (int) position;
}

void ZalLed::paint (juce::Graphics& g)
{
    if (image != nullptr)
    {
        if (! image->isValid())
            return;
        const int frameHeight = image->getHeight() / numFrames;
        g.drawImage (*image, 0, 0, getWidth(), getHeight(), 0, getFrameIndex() * frameHeight, image->getWidth(), frameHeight);
        return;
    }

    const auto area = getLocalBounds().toFloat();
    g.setColour (juce::Colour (0xff000000));
    g.fillEllipse (area);
    const float v = juce::jlimit (0.0f, 1.0f, value);
    const auto alpha = (juce::uint8) (v <= 0.0f ? 0 : v >= 1.0f ? 255 : juce::roundToInt (v * 255.0f));
    g.setColour (juce::Colour (colour).withAlpha (alpha));
    g.fillEllipse (area);
}
