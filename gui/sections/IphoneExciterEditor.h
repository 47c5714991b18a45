/*
 * Declares a page that owns two titles and five captioned knobs.
 */
#pragma once

#include "gui/sections/IphoneEditorBase.h"

// The voice's exciter and enhancer.
class IphoneExciterEditor : public IphoneEditorBase
{
public:
    IphoneExciterEditor (ZalAudioProcessor* processor, FlickListener* flickListener);
    ~IphoneExciterEditor() override;

    void resized() override;

private:
    std::unique_ptr<juce::Label> exciterTitle, enhancerTitle;
    // Listed in the order of their columns and of their parameter numbers; resized relies on five
    // knobs matching five captions.
    std::unique_ptr<juce::Slider> exciterFrequencyKnob, exciterMixKnob, delayLeftKnob, delayRightKnob,
        enhancerMixKnob;
    std::unique_ptr<juce::Label> frequencyCaption, exciterMixCaption, delayLeftCaption, delayRightCaption,
        enhancerMixCaption;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IphoneExciterEditor)
};
