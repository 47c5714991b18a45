#pragma once

#include "gui/sections/IphoneEditorBase.h"

// The output stage: equaliser, master tune and volume, and the breath response.
class IphoneMasterEditor : public IphoneEditorBase
{
public:
    IphoneMasterEditor (ZalAudioProcessor* processor, FlickListener* flickListener);
    ~IphoneMasterEditor() override;

    void resized() override;

private:
    std::unique_ptr<juce::Label> masterTitle;
    std::unique_ptr<juce::Slider> eqLowKnob, eqHighKnob, tuneKnob, volumeKnob;
    std::unique_ptr<juce::Label> eqLowCaption, eqHighCaption, tuneCaption, volumeCaption;
    std::unique_ptr<juce::Slider> responseKnob;
    std::unique_ptr<juce::Label> responseCaption, breathTitle;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IphoneMasterEditor)
};
