#pragma once

#include "gui/settings/SettingsComponentBase.h"

// "MIDI" tab of the compact settings overlay: controller numbers and program changes.
class IphoneMidiSettingsComponent : public SettingsComponentBase,
                                    public juce::Button::Listener,
                                    public juce::ComboBox::Listener
{
public:
    explicit IphoneMidiSettingsComponent (ZalAudioProcessor* processor);
    ~IphoneMidiSettingsComponent() override;

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff202020)); }
    void resized() override;
    void buttonClicked (juce::Button* button) override { handleButtonClick (button); }
    void comboBoxChanged (juce::ComboBox* box) override { handleComboBoxChange (box); }

    std::unique_ptr<juce::ToggleButton> programChange;
    std::unique_ptr<juce::ComboBox> breathBox;
    std::unique_ptr<juce::Label> breathCaption, vibratoCaption;
    std::unique_ptr<juce::ComboBox> vibratoBox;
    std::unique_ptr<juce::Label> glideCaption;
    std::unique_ptr<juce::ComboBox> glideBox;
    std::unique_ptr<juce::TextButton> bluetoothMidi;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IphoneMidiSettingsComponent)
};
