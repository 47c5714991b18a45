#pragma once

#include "processor/FileChooserSeam.h"
#include "processor/ZalAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The base of every settings page. A page builds its own controls, stores
// those that play a shared role in the pointers below, and ends its
// constructor with setUpControls; its listener overrides pass everything
// they do not handle themselves to the shared handlers, so that one role
// behaves the same on every page. The pages keep no copy of a setting: they
// read each one when they are built and write it on every change.
class SettingsComponentBase : public juce::Component, public juce::Timer
{
public:
    explicit SettingsComponentBase (ZalAudioProcessor* processor);
    ~SettingsComponentBase() override;

    void mouseDown (const juce::MouseEvent&) override {}
    void timerCallback() override {}

    // Fills the controls from the stored settings and hides what this
    // program and platform do not offer; once, last in the page constructor.
    void setUpControls();

    void handleButtonClick (juce::Button* button);
    void handleComboBoxChange (juce::ComboBox* box);
    void handleSliderValueChange (juce::Slider* slider);

    void updateKnobModeToggles();
    void updateIcloudToggle();
    void updateProgramChangeToggle();
    void updateTuningSlider();

    // Bank backup and restore through the editor's file dialogs.
    void launchBackupPresetsChooser();
    void launchLoadPresetsChooser();
    void writePresetsFile (const juce::File& target);
    void loadPresetsFile (const juce::File& source);

    // "ZALPresets 10 Dec 2026 14-07-52.zalpresets" for that moment.
    static juce::String backupFileName (juce::Time when);
    // The clock of the backup names; tests set their own (empty: the real one).
    static std::function<juce::Time()>& backupClock();
    // A bank a restore may take: "Programs" with at least one child, every
    // child a program state the engine can load. Empty when acceptable, else why not.
    static juce::String whyNotABank (const juce::XmlElement& root);

    // Answers of the questions the shared handlers ask.
    void icloudSyncAnswered (int result);
    void restoreFactoryPresetsConfirmed (int result);

    // The Wi-Fi selector while it is open.
    juce::Component* getOverlay() const { return overlay.get(); }

    static constexpr const char* tripKeyMask = "********";

    ZalAudioProcessor* processor;
    std::unique_ptr<zal::fileDialogs::Dialog> fileChooser;
    std::unique_ptr<juce::Component> overlay;

    // Role pointers: null until the page stores a control; the page owns them.
    juce::Button* closeButton = nullptr;
    juce::Label* audioSectionLabel = nullptr;
    juce::Button* audioSetupButton = nullptr;
    juce::Slider* tuningSlider = nullptr;
    juce::Label* fxBypassLabel = nullptr;
    juce::Button* phaserBypassToggle = nullptr;
    juce::Button* chorusBypassToggle = nullptr;
    juce::Button* delay1BypassToggle = nullptr;
    juce::Button* delay2BypassToggle = nullptr;
    juce::Button* reverbBypassToggle = nullptr;
    juce::Label* midiSectionLabel = nullptr;
    juce::Button* programChangeToggle = nullptr;
    juce::ComboBox* breathControllerBox = nullptr;
    juce::ComboBox* vibratoControllerBox = nullptr;
    juce::ComboBox* glideControllerBox = nullptr;
    juce::Button* bluetoothMidiButton = nullptr;
    juce::Label* presetsSectionLabel = nullptr;
    juce::Button* backupButton = nullptr;
    juce::Button* loadBackupButton = nullptr;
    juce::Button* restoreFactoryButton = nullptr;
    juce::Button* icloudToggle = nullptr;
    juce::Label* userNameLabel = nullptr;
    juce::Label* tripKeyLabel = nullptr;
    juce::Button* tripHelpButton = nullptr;
    juce::Label* pluginsSectionLabel = nullptr;
    juce::Label* pluginsLabel = nullptr;
    juce::Button* downloadButton = nullptr;
    juce::Button* downloadWarningToggle = nullptr;
    juce::Label* uiSectionLabel = nullptr;
    juce::Label* knobModeLabel = nullptr;
    juce::Button* rotaryToggle = nullptr;
    juce::Button* verticalToggle = nullptr;
    juce::Label* languageLabel = nullptr;
    juce::ComboBox* languageBox = nullptr;
    juce::Button* switchToMobileButton = nullptr;
    juce::Button* switchToDesktopButton = nullptr;
    juce::Button* smallViewButton = nullptr;
    juce::Button* largeViewButton = nullptr;
    juce::Label* viewSizeLabel = nullptr;
    juce::ComboBox* desktopViewSizeBox = nullptr;
    juce::Button* fullscreenToggle = nullptr;
    juce::Button* wifiButton = nullptr;

    // Control conventions shared by the pages.
    static void styleLabel (juce::Label& label, float fontHeight = 15.0f);
    static void styleTextButton (juce::TextButton& button);
    static void styleCloseButton (juce::TextButton& button);
    static void styleComboBox (juce::ComboBox& box);
    static void styleTuningSlider (juce::Slider& slider);
    static void styleEditableLabel (juce::Label& label);

protected:
    // The editor's current main view: the parent of alerts; null without an editor.
    juce::Component* alertParent() const;

private:
    void userNameChanged();
    void tripKeyEditorShown();
    void tripKeyChanged();
    void languageChanged();
    void fullscreenToggled();
    void openWifiSelector();
    void closeWifiSelector();
    void showWriteFailure();

    JUCE_DECLARE_WEAK_REFERENCEABLE (SettingsComponentBase)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsComponentBase)
};
