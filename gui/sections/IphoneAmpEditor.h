/*
 * Declares the amplifier page, which adds only controls and their layout; parameter traffic and
 * flicks are handled in the base.
 */
#pragma once

#include "gui/sections/IphoneEditorBase.h"

// Both amplifiers: level and breath amount with its breath source.
class IphoneAmpEditor : public IphoneEditorBase
{
public:
    IphoneAmpEditor (ZalAudioProcessor* processor, FlickListener* flickListener);
    ~IphoneAmpEditor() override;

    void resized() override;

private:
    std::unique_ptr<juce::Label> amp1Title;
    // The page owns its controls; the base's bindings hold plain pointers to them.
    std::unique_ptr<juce::Slider> level1Knob, breath1Knob, level2Knob, breath2Knob;
    std::unique_ptr<juce::Label> level1Caption, amp2Title, level2Caption;
    std::unique_ptr<juce::ComboBox> breath1SourceBox, breath2SourceBox;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IphoneAmpEditor)
};
