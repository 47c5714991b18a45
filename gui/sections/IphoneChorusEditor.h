/*
 * Declares the chorus page, which adds controls, a layout and a frequency label style to the
 * effect page base.
 */
#pragma once

#include "gui/editor/ZalLookAndFeelHz.h"
#include "gui/sections/FxEditorPageBase.h"

// The chorus: rate, depth, mix and its bypass switch.
class IphoneChorusEditor : public FxEditorPageBase
{
public:
    IphoneChorusEditor (ZalAudioProcessor* processor, FlickListener* flickListener);
    ~IphoneChorusEditor() override;

    void resized() override;

private:
    // Declared before the knobs, so it is destroyed after them and outlives the knob that uses it.
    ZalLookAndFeelHz lookAndFeelHz;
    std::unique_ptr<juce::Label> title;
    std::unique_ptr<juce::ToggleButton> bypassSwitch;
    std::unique_ptr<juce::Slider> rateKnob, depthKnob, mixKnob;
    std::unique_ptr<juce::Label> rateCaption, depthCaption, mixCaption;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IphoneChorusEditor)
};
