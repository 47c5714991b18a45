/*
 * Declares the desktop settings page, which owns its controls and lends most of them to the base
 * class as raw pointers. Button and box events are first checked for what this page does itself,
 * and the rest goes to the base class handlers together with the slider changes.
 */
#pragma once

#include "gui/settings/SettingsComponentBase.h"

// The settings page of the desktop layout: three columns on 876 x 444,
// drawn at twice that size over the desktop view.
class MacSettingsComponent : public SettingsComponentBase,
                             public juce::Button::Listener,
                             public juce::ComboBox::Listener,
                             public juce::Slider::Listener,
                             public juce::Label::Listener
{
public:
    explicit MacSettingsComponent (ZalAudioProcessor* processor);
    ~MacSettingsComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;
    // Takes out the view size box before forwarding, so a new size does not reach the shared
    // handler.
    void comboBoxChanged (juce::ComboBox* box) override;
    void sliderValueChanged (juce::Slider* slider) override;
    // Required by Label::Listener; this page does nothing of its own when an editable label
    // changes.
    void labelTextChanged (juce::Label*) override {}

    // Size in the page's own units, before the doubling transform. Lay out children with these
    // numbers, and take twice as much for the space covered in the parent.
    static constexpr int pageWidth = 876, pageHeight = 444;

    // Owned by the page and destroyed before the base class part, whose borrowed pointers are then
    // no longer valid.
    std::unique_ptr<juce::Label> titleLabel;
    std::unique_ptr<juce::TextButton> closeTextButton;
    std::unique_ptr<juce::TextButton> audioSetup;
    std::unique_ptr<juce::ToggleButton> icloud;
    std::unique_ptr<juce::Label> knobMode;
    std::unique_ptr<juce::ToggleButton> rotary, vertical;
    std::unique_ptr<juce::ToggleButton> programChange;
    std::unique_ptr<juce::ComboBox> breathBox;
    std::unique_ptr<juce::Label> breathCaption;
    std::unique_ptr<juce::TextButton> restoreFactory, loadBackup, backup;
    // Five sizes in a box, where the compact pages have a Small and a Large button.
    std::unique_ptr<juce::ComboBox> viewSizeBox;
    std::unique_ptr<juce::Label> viewSize;
    std::unique_ptr<juce::TextButton> switchToMobile;
    std::unique_ptr<juce::Slider> tuning;
    std::unique_ptr<juce::Label> hzCaption, tuningCaption, vibratoCaption;
    std::unique_ptr<juce::ComboBox> vibratoBox;
    std::unique_ptr<juce::Label> glideCaption;
    std::unique_ptr<juce::ComboBox> glideBox;
    std::unique_ptr<juce::ToggleButton> chorus, phaser, delay1, delay2, reverb;
    // Of these, userName and tripKey can be edited; the others are fixed captions.
    std::unique_ptr<juce::Label> fxBypass, userNameCaption, tripKeyCaption, userName, tripKey;
    std::unique_ptr<juce::TextButton> tripHelp;
    std::unique_ptr<juce::ComboBox> language;
    std::unique_ptr<juce::Label> languageCaption, plugins;
    std::unique_ptr<juce::TextButton> download;
    std::unique_ptr<juce::ToggleButton> downloadWarning;
    // The one control whose place is set in resized() and not in the constructor.
    std::unique_ptr<juce::TextButton> bluetoothMidi;
    std::unique_ptr<juce::ToggleButton> fullscreen;
    std::unique_ptr<juce::Label> presetsHeading, midiHeading, audioHeading, uiHeading, pluginsHeading;
    std::unique_ptr<juce::TextButton> wifi;
    std::unique_ptr<juce::Label> restartNote;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MacSettingsComponent)
};
