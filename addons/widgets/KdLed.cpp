/*
 * Draws one frame of a vertical image strip, picked from a stored value. Setting the value only
 * stores it and requests a repaint; the frame is worked out when painting.
 */
#include "addons/widgets/KdLed.h"

#include <cmath>

namespace kdjuce
{
KdLed::KdLed(juce::Image strip, int frames)
    : filmStrip(std::move(strip)),
      numFrames(juce::jmax(1, frames)) // the frame height divides by it
{
}

void KdLed::setValue(float newValue)
{
    const bool wasNaN = std::isnan(value);
    const bool isNaN = std::isnan(newValue);
    // NaN never equals itself, so two NaNs are matched here; otherwise a repeated NaN would
    // repaint on each call.
    if (wasNaN == isNaN && (isNaN || newValue == value))
        return;

    value = newValue;
    repaint();
}

int KdLed::getFrameIndex() const
{
    const float position = (float) numFrames * value;
    if (! (position > 0.0f)) // negative or NaN
        return 0;
    // Checked before the cast, so an infinite or huge value never reaches the int conversion. With
    // 10 frames, 0.55 gives 5.5 and frame 5, while 1.0 gives 10 and is held at frame 9.
    if (position >= (float) (numFrames - 1))
        return numFrames - 1;
    return (int) position;
}

void KdLed::mouseDown(const juce::MouseEvent& e)
{
    if (onMouseDown)
        onMouseDown(e);
}

void KdLed::mouseUp(const juce::MouseEvent& e)
{
    if (onMouseUp)
        onMouseUp(e);
}

void KdLed::paint(juce::Graphics& g)
{
    if (! filmStrip.isValid())
        return;

    const int frameHeight = filmStrip.getHeight() / numFrames;
    g.drawImage(filmStrip, 0, 0, getWidth(), getHeight(),
                0, getFrameIndex() * frameHeight, filmStrip.getWidth(), frameHeight);
}
} // namespace kdjuce
