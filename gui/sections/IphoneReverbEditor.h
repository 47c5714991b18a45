#pragma once

#include "gui/sections/FxEditorPageBase.h"

// The reverb: room size, width, high damping, wet/dry and bypass.
class IphoneReverbEditor : public FxEditorPageBase
{
public:
    IphoneReverbEditor (ZalAudioProcessor* processor, FlickListener* flickListener);
    ~IphoneReverbEditor() override;

    void resized() override;

private:
    std::unique_ptr<juce::Label> sizeCaption;
    std::unique_ptr<juce::Slider> wetDryKnob, sizeKnob, widthKnob, highDampKnob;
    std::unique_ptr<juce::ToggleButton> bypassSwitch;
    std::unique_ptr<juce::Label> widthCaption, highDampCaption, wetDryCaption, title;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IphoneReverbEditor)
};
