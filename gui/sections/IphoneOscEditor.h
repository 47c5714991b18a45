#pragma once

#include "gui/sections/IphoneEditorBase.h"

// One oscillator: pitch, the three wave levels, pulse width (noise and lo-fi
// on the fourth), sync, the two outputs and the second waveform.
class IphoneOscEditor : public IphoneEditorBase
{
public:
    IphoneOscEditor (ZalAudioProcessor* processor, FlickListener* flickListener, int oscIndex);
    ~IphoneOscEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    const int oscIndex;
    std::unique_ptr<juce::Label> title;
    std::unique_ptr<juce::Slider> semiKnob, tuneKnob, sawKnob, triKnob, pwmKnob, widthKnob;
    std::unique_ptr<juce::ToggleButton> syncSwitch, out1Switch, out2Switch;
    std::unique_ptr<juce::Label> semiCaption, tuneCaption, sawCaption, pwmCaption, widthCaption;
    std::unique_ptr<juce::ComboBox> waveBox;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IphoneOscEditor)
};
