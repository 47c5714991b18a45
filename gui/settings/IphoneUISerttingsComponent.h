/*
 * Declares the UI page, which owns its controls and leaves their behaviour to the base class:
 * clicks are forwarded to the shared handler, while layout and box changes need no code here.
 */
#pragma once

#include "gui/settings/SettingsComponentBase.h"

// "UI" tab of the compact settings overlay: knob mode, language, layout and view size.
class IphoneUISerttingsComponent : public SettingsComponentBase,
                                   public juce::Button::Listener,
                                   public juce::ComboBox::Listener
{
public:
    explicit IphoneUISerttingsComponent (ZalAudioProcessor* processor);
    ~IphoneUISerttingsComponent() override;

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff202020)); }
    // The constructor gives the controls fixed bounds, so nothing has to follow a change of size.
    void resized() override {}
    void buttonClicked (juce::Button* button) override { handleButtonClick (button); }
    // The language box works through its change callback.
    void comboBoxChanged (juce::ComboBox*) override {}

    // These members are destroyed before the base class part, so the base class destructor must
    // not follow the raw pointers it was lent.
    std::unique_ptr<juce::Label> knobModeCaption;
    std::unique_ptr<juce::ToggleButton> rotary, vertical;
    std::unique_ptr<juce::TextButton> switchToDesktop;
    std::unique_ptr<juce::Label> viewSize;
    std::unique_ptr<juce::TextButton> small, large;
    std::unique_ptr<juce::ComboBox> language;
    std::unique_ptr<juce::Label> languageCaption;
    std::unique_ptr<juce::ToggleButton> fullscreen;
    std::unique_ptr<juce::TextButton> wifi;
    std::unique_ptr<juce::Label> restartNote;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IphoneUISerttingsComponent)
};
