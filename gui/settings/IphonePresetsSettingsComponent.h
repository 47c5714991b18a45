#pragma once

#include "addons/widgets/KdTextEditor.h"
#include "gui/settings/SettingsComponentBase.h"

// "PRESETS" tab of the compact settings overlay: bank backup, restore and
// factory restore, and the user name and trip key in on-screen-keyboard fields.
class IphonePresetsSettingsComponent : public SettingsComponentBase, public juce::Button::Listener
{
public:
    explicit IphonePresetsSettingsComponent (ZalAudioProcessor* processor);
    ~IphonePresetsSettingsComponent() override;

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff202020)); }
    void resized() override;
    void buttonClicked (juce::Button* button) override { handleButtonClick (button); }

    std::unique_ptr<juce::ToggleButton> icloud;
    std::unique_ptr<juce::TextButton> restoreFactory, loadBackup, backup;
    std::unique_ptr<juce::Label> userNameCaption, tripKeyCaption;
    std::unique_ptr<juce::TextButton> tripHelp;
    std::unique_ptr<kdjuce::KdTextEditor> userNameField, tripKeyField;

private:
    void tripKeyFocusChanged (bool gained);
    bool editingTripKey = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IphonePresetsSettingsComponent)
};
