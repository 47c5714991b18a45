#pragma once

#include "gui/sections/IphoneEditorBase.h"

// Transposition, pitch-bend range and glide.
class IphonePitchGlideEditor : public IphoneEditorBase
{
public:
    IphonePitchGlideEditor (ZalAudioProcessor* processor, FlickListener* flickListener);
    ~IphonePitchGlideEditor() override;

    void resized() override;

private:
    std::unique_ptr<juce::Label> pitchTitle;
    std::unique_ptr<juce::Slider> transposeKnob, bendKnob, glideRateKnob;
    std::unique_ptr<juce::ToggleButton> midiControlSwitch;
    std::unique_ptr<juce::Label> glideTitle;
    std::unique_ptr<juce::ComboBox> glideModeBox;
    std::unique_ptr<juce::Label> transCaption, bendCaption, rateCaption, modeCaption;
    std::unique_ptr<juce::Slider> minimumKnob;
    std::unique_ptr<juce::Label> minimumCaption;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IphonePitchGlideEditor)
};
