/*
 * Declares a settings page that listens to its own buttons, boxes, slider and labels and passes
 * most events straight to the base class handlers. The controls are owned here and lent to the
 * base class as raw pointers in the constructor.
 */
#pragma once

#include "gui/settings/SettingsComponentBase.h"

// The settings page the editor opens over the compact view (568 x 320).
class MacMiniSettingsComponent : public SettingsComponentBase,
                                 public juce::Button::Listener,
                                 public juce::ComboBox::Listener,
                                 public juce::Slider::Listener,
                                 public juce::Label::Listener
{
public:
    explicit MacMiniSettingsComponent (ZalAudioProcessor* processor);
    ~MacMiniSettingsComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    // Not a plain forward like the box and slider callbacks: closing is dealt with in the page
    // itself.
    void buttonClicked (juce::Button* button) override;
    void comboBoxChanged (juce::ComboBox* box) override { handleComboBoxChange (box); }
    void sliderValueChanged (juce::Slider* slider) override { handleSliderValueChange (slider); }
    // Label::Listener demands an override; the page itself does nothing when the user name or trip
    // key text changes.
    void labelTextChanged (juce::Label*) override {}

    // Destroyed with the page, before the base class part, so the pointers lent to the base class
    // are no longer valid in its destructor.
    std::unique_ptr<juce::TextButton> closeTextButton;
    std::unique_ptr<juce::Label> titleLabel;
    std::unique_ptr<juce::TextButton> audioSetup;
    std::unique_ptr<juce::ToggleButton> icloud;
    std::unique_ptr<juce::Label> knobModeCaption;
    std::unique_ptr<juce::ToggleButton> rotary, vertical, programChange;
    std::unique_ptr<juce::ComboBox> breathBox;
    std::unique_ptr<juce::Label> breathCaption;
    std::unique_ptr<juce::TextButton> restoreFactory, loadBackup, backup, switchToDesktop;
    std::unique_ptr<juce::Label> viewSizeCaption;
    std::unique_ptr<juce::TextButton> small, large;
    std::unique_ptr<juce::Slider> tuning;
    std::unique_ptr<juce::Label> hzCaption, tuningCaption;
    std::unique_ptr<juce::ComboBox> vibratoBox;
    std::unique_ptr<juce::Label> vibratoCaption, glideCaption;
    std::unique_ptr<juce::ComboBox> glideBox;
    // The first two are fixed captions; userName and tripKey are the editable labels, and only
    // those are lent to the base class.
    std::unique_ptr<juce::Label> userNameCaption, tripKeyCaption, userName, tripKey;
    std::unique_ptr<juce::TextButton> tripHelp;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MacMiniSettingsComponent)
};
