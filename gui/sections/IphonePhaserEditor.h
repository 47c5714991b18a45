#pragma once

#include "gui/editor/ZalLookAndFeelHz.h"
#include "gui/sections/FxEditorPageBase.h"

// The phaser: stereo spread, rate, feedback, high damping, wet/dry and bypass.
class IphonePhaserEditor : public FxEditorPageBase
{
public:
    IphonePhaserEditor (ZalAudioProcessor* processor, FlickListener* flickListener);
    ~IphonePhaserEditor() override;

    void resized() override;

private:
    ZalLookAndFeelHz lookAndFeelHz;
    std::unique_ptr<juce::ToggleButton> bypassSwitch;
    std::unique_ptr<juce::Slider> stereoKnob, rateKnob, feedbackKnob, highDampKnob, wetDryKnob;
    std::unique_ptr<juce::Label> stereoCaption, rateCaption, title, feedbackCaption, highDampCaption, wetDryCaption;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IphonePhaserEditor)
};
