#pragma once

#include "gui/sections/IphoneEditorBase.h"

// One of the two main filters: type, frequency, resonance, breath amount with
// its breath source, and key tracking.
class IphoneFilterEditor : public IphoneEditorBase
{
public:
    IphoneFilterEditor (ZalAudioProcessor* processor, FlickListener* flickListener, int filterIndex);
    ~IphoneFilterEditor() override;

    void resized() override;

private:
    const int filterIndex;
    std::unique_ptr<juce::Label> title;
    std::unique_ptr<juce::Slider> frequencyKnob, resonanceKnob, breathKnob, keyTrackKnob;
    std::unique_ptr<juce::ComboBox> typeBox, breathSourceBox;
    std::unique_ptr<juce::Label> frequencyCaption, resonanceCaption, keyTrackCaption, typeCaption;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IphoneFilterEditor)
};
