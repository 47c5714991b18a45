#pragma once

#include "gui/settings/SettingsComponentBase.h"

// "AUDIO" tab of the compact settings overlay: device set-up, tuning, effect bypass.
class IphoneAudioSettingsComponent : public SettingsComponentBase,
                                     public juce::Button::Listener,
                                     public juce::Slider::Listener
{
public:
    explicit IphoneAudioSettingsComponent (ZalAudioProcessor* processor);
    ~IphoneAudioSettingsComponent() override;

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff202020)); }
    void resized() override;
    void buttonClicked (juce::Button* button) override { handleButtonClick (button); }
    void sliderValueChanged (juce::Slider* slider) override { handleSliderValueChange (slider); }

    std::unique_ptr<juce::TextButton> audioSetup;
    std::unique_ptr<juce::Slider> tuning;
    std::unique_ptr<juce::Label> hzCaption, tuningCaption;
    std::unique_ptr<juce::ToggleButton> background;
    std::unique_ptr<juce::Label> fxBypassCaption;
    std::unique_ptr<juce::ToggleButton> chorus, phaser, delay1, delay2, reverb;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IphoneAudioSettingsComponent)
};
