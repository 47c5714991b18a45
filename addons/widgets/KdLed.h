#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace kdjuce
{
// Shows a value in [0, 1] as one frame of a vertical film strip (frame 0 at
// the top). Repaints only when the value changes: meters set it 50 times a
// second whether or not the level moved.
class KdLed : public juce::Component
{
public:
    KdLed(juce::Image filmStrip, int numFrames);

    // A NaN shows frame 0.
    void setValue(float newValue);
    float getValue() const { return value; }
    int getNumFrames() const { return numFrames; }

    // The frame that paint draws for the current value.
    int getFrameIndex() const;

    std::function<void(const juce::MouseEvent&)> onMouseDown;
    std::function<void(const juce::MouseEvent&)> onMouseUp;

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    void resized() override {}

private:
    juce::Image filmStrip;
    int numFrames;
    float value = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KdLed)
};
} // namespace kdjuce
