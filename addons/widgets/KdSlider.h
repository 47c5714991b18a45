#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kdjuce
{
// A slider that closes an open inline value-box editor (discarding the typed
// text) as soon as the slider itself is touched.
class KdSlider : public juce::Slider
{
public:
    explicit KdSlider(const juce::String& componentName = {});
    ~KdSlider() override;

    void hideValueBoxEditor();

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KdSlider)
};
} // namespace kdjuce
