#include "gui/settings/SettingsComponentBase.h"

#include "addons/widgets/KdAlertComponent.h"
#include "addons/widgets/KdWiFiSelector.h"
#include "engine/ZalCore.h"
#include "gui/editor/MainComponentBase.h"
#include "gui/editor/ZalAudioProcessorEditor.h"
#include "gui/editor/ZalLookAndFeel.h"

#include <cmath>

namespace
{
constexpr int numControllerEntries = 97;

ZalAudioProcessorEditor* activeEditor (ZalAudioProcessor& processor)
{
    return dynamic_cast<ZalAudioProcessorEditor*> (processor.getActiveEditor());
}
} // namespace

SettingsComponentBase::SettingsComponentBase (ZalAudioProcessor* p) : processor (p)
{
    setWantsKeyboardFocus (true);
}

SettingsComponentBase::~SettingsComponentBase()
{
    stopTimer();
    if (overlay != nullptr)
        if (auto* parent = overlay->getParentComponent())
            parent->removeChildComponent (overlay.get());
    overlay.reset();
    fileChooser.reset();
}

juce::Component* SettingsComponentBase::alertParent() const
{
    return processor != nullptr ? processor->getEditorMainComponent() : nullptr;
}

//==============================================================================
void SettingsComponentBase::styleLabel (juce::Label& label, float fontHeight)
{
    label.setFont (ZalLookAndFeel::font (fontHeight));
    label.setJustificationType (juce::Justification::centredLeft);
    label.setEditable (false, false, false);
    label.setColour (juce::TextEditor::textColourId, juce::Colour (0xff000000));
    label.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));
}

void SettingsComponentBase::styleTextButton (juce::TextButton& button)
{
    button.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff808080));
}

void SettingsComponentBase::styleCloseButton (juce::TextButton& button)
{
    button.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff808080));
    button.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xffb0b0b0));
    button.setColour (juce::TextButton::textColourOffId, juce::Colour (0xffffffff));
    button.setColour (juce::TextButton::textColourOnId, juce::Colour (0xffffffff));
}

void SettingsComponentBase::styleComboBox (juce::ComboBox& box)
{
    box.setEditableText (false);
    box.setJustificationType (juce::Justification::centredLeft);
    box.setTextWhenNothingSelected ({});
    box.setTextWhenNoChoicesAvailable (TRANS ("(no choices)"));
}

void SettingsComponentBase::styleTuningSlider (juce::Slider& slider)
{
    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 56, 20);
    slider.setRange (435.0, 445.0, 0.1);
    slider.setNumDecimalPlacesToDisplay (1);
}

void SettingsComponentBase::styleEditableLabel (juce::Label& label)
{
    styleLabel (label);
    label.setEditable (true, true, false);
    label.setColour (juce::Label::backgroundColourId, juce::Colour (0xff202020));
}

//==============================================================================
void SettingsComponentBase::setUpControls()
{
    const bool standalone = processor->wrapperType == juce::AudioProcessor::wrapperType_Standalone;
    auto hide = [] (juce::Component* c) {
        if (c != nullptr)
            c->setVisible (false);
    };

    if (! standalone)
    {
        hide (audioSetupButton);
        hide (bluetoothMidiButton);
        hide (backupButton);
        hide (loadBackupButton);
        // Only the standalone program keeps this message's answer.
        hide (downloadWarningToggle);
    }

    auto& engine = processor->getEngine();
    const std::pair<juce::ComboBox*, int> boxes[] = { { breathControllerBox, engine.breathController.load() },
                                                      { vibratoControllerBox, engine.vibratoController.load() },
                                                      { glideControllerBox, engine.glideController.load() } };
    for (auto [box, number] : boxes)
    {
        if (box == nullptr)
            continue;
        box->clear (juce::dontSendNotification);
        for (int i = 0; i < numControllerEntries; ++i)
            box->addItem (ZalAudioProcessor::getMidiControllerName (i), i + 1);
        // A number outside the table (an older state) leaves no selection.
        box->setSelectedId (number + 1, juce::dontSendNotification);
    }

    hide (bluetoothMidiButton);
    hide (icloudToggle);
    hide (switchToMobileButton);
    hide (viewSizeLabel);
    hide (desktopViewSizeBox);
    hide (fullscreenToggle);

    if (fullscreenToggle != nullptr)
    {
        if (auto* editor = activeEditor (*processor))
            fullscreenToggle->setToggleState (editor->fullScreen, juce::dontSendNotification);
        fullscreenToggle->onClick = [this] { fullscreenToggled(); };
    }

    hide (wifiButton);
    updateKnobModeToggles();
    updateIcloudToggle();
    updateTuningSlider();
    updateProgramChangeToggle();

    juce::Button* bypass[] = { phaserBypassToggle, chorusBypassToggle, delay1BypassToggle, delay2BypassToggle,
                               reverbBypassToggle };
    for (int i = 0; i < (int) std::size (bypass); ++i)
        if (bypass[i] != nullptr)
            bypass[i]->setToggleState (processor->getFxBypass (i), juce::dontSendNotification);

    if (userNameLabel != nullptr)
    {
        userNameLabel->setText (processor->userName, juce::dontSendNotification);
        userNameLabel->onTextChange = [this] { userNameChanged(); };
        // The user name is the author of the programs the player writes.
        userNameLabel->onEditorShow = [this] {
            if (auto* editor = userNameLabel->getCurrentTextEditor())
                editor->setInputRestrictions (ZalProgram::maxAuthorLength);
        };
    }

    if (tripKeyLabel != nullptr)
    {
        tripKeyLabel->setText (processor->tripKey.isNotEmpty() ? tripKeyMask : "", juce::dontSendNotification);
        tripKeyLabel->onEditorShow = [this] { tripKeyEditorShown(); };
        // The label takes the typed text only after its editor-hidden
        // callback: the confirmed text arrives with the change callback.
        tripKeyLabel->onTextChange = [this] { tripKeyChanged(); };
    }

    if (languageBox != nullptr)
    {
        languageBox->clear (juce::dontSendNotification);
        languageBox->addItem ("System Default", 1);
        languageBox->addItem ("English", 2);
        languageBox->addItem ("Japanese", 3);
        languageBox->onChange = [this] { languageChanged(); };
        const auto& code = processor->language;
        languageBox->setSelectedId (code == "en" ? 2 : code == "ja" ? 3 : 1, juce::dontSendNotification);
    }

    if (downloadWarningToggle != nullptr)
    {
        auto* settings = processor->getAppUserSettings();
        const bool on = settings == nullptr || settings->getBoolValue ("PluginDownloadWarning", true);
        downloadWarningToggle->setToggleState (on, juce::dontSendNotification);
    }
}

void SettingsComponentBase::updateKnobModeToggles()
{
    const int mode = processor->getKnobMode();
    if (rotaryToggle != nullptr)
        rotaryToggle->setToggleState (mode == 0, juce::dontSendNotification);
    if (verticalToggle != nullptr)
        verticalToggle->setToggleState (mode == 1, juce::dontSendNotification);
}

void SettingsComponentBase::updateIcloudToggle()
{
    if (icloudToggle == nullptr)
        return;
    const auto os = juce::SystemStats::getOperatingSystemType();
    const bool apple = (os & juce::SystemStats::MacOSX) != 0 || (os & juce::SystemStats::iOS) != 0;
    const bool wrapper = processor->wrapperType == juce::AudioProcessor::wrapperType_Standalone
                      || processor->wrapperType == juce::AudioProcessor::wrapperType_AudioUnitv3;
    if (! apple || ! wrapper)
        return;
    icloudToggle->setToggleState (processor->getSaveStatusOnIcloud(), juce::dontSendNotification);
    icloudToggle->setVisible (true);
}

void SettingsComponentBase::updateProgramChangeToggle()
{
    if (programChangeToggle != nullptr)
        programChangeToggle->setToggleState (! processor->getMidiProgramChangeFilter(), juce::dontSendNotification);
}

void SettingsComponentBase::updateTuningSlider()
{
    if (tuningSlider != nullptr)
        tuningSlider->setValue (processor->getEngine().referencePitch.load(), juce::dontSendNotification);
}

//==============================================================================
void SettingsComponentBase::handleButtonClick (juce::Button* button)
{
    if (button == nullptr)
        return;

    if (button == closeButton)
    {
        if (auto* view = dynamic_cast<MainComponentBase*> (getParentComponent()))
            view->showSettings (false); // deletes this page
    }
    else if (button == switchToDesktopButton)
    {
        processor->setMobileEditor (false);
    }
    else if (button == smallViewButton || button == largeViewButton)
    {
        processor->setMobileEditorSize (button == smallViewButton ? 1 : 2);
    }
    else if (button == audioSetupButton)
    {
        ZalAudioProcessor::openAudioSetup();
    }
    else if (button == programChangeToggle)
    {
        processor->setMidiProgramChangeFilter (! button->getToggleState());
    }
    else if (button == rotaryToggle)
    {
        processor->setKnobMode (button->getToggleState() ? 0 : 1);
        updateKnobModeToggles();
    }
    else if (button == verticalToggle)
    {
        processor->setKnobMode (button->getToggleState() ? 1 : 0);
        updateKnobModeToggles();
    }
    else if (button == icloudToggle)
    {
        if (! button->getToggleState())
        {
            processor->setSaveStatusOnIcloud (false);
            updateIcloudToggle();
            if (! processor->saveProgramBank())
                showWriteFailure();
            return;
        }
        juce::WeakReference<SettingsComponentBase> self (this);
        kdjuce::KdAlertComponent::showYesNoCancel (
            alertParent(), TRANS ("Do you want to overwrite all programs on iCloud?"),
            TRANS ("Select \"Yes\" to copy local to iCloud, \"No\" to copy iCloud to local, or \"Cancel\" to keep "
                   "iCloud sync disabled."),
            [self] (int result) {
                if (auto* page = self.get())
                    page->icloudSyncAnswered (result);
            });
    }
    else if (button == backupButton)
    {
        launchBackupPresetsChooser();
    }
    else if (button == loadBackupButton)
    {
        launchLoadPresetsChooser();
    }
    else if (button == restoreFactoryButton)
    {
        juce::WeakReference<SettingsComponentBase> self (this);
        kdjuce::KdAlertComponent::showYesNo (alertParent(), TRANS ("Restore factory presets"),
                                             TRANS ("This operation resets all programs. Are you sure to proceed?"),
                                             [self] (int result) {
                                                 if (auto* page = self.get())
                                                     page->restoreFactoryPresetsConfirmed (result);
                                             });
    }
    else if (button == bluetoothMidiButton)
    {
        // Not on this platform.
    }
    else if (button == phaserBypassToggle || button == chorusBypassToggle || button == delay1BypassToggle
             || button == delay2BypassToggle || button == reverbBypassToggle)
    {
        const int index = button == phaserBypassToggle   ? 0
                        : button == chorusBypassToggle   ? 1
                        : button == delay1BypassToggle   ? 2
                        : button == delay2BypassToggle   ? 3
                                                         : 4;
        processor->setFxBypass (index, button->getToggleState());
    }
    else if (button == tripHelpButton)
    {
        kdjuce::KdAlertComponent::showMessage (
            alertParent(), TRANS ("What is Trip?"),
            TRANS ("It is a unique identifier used to identify users. This allows your uploaded sounds to be "
                   "distinguished from those of others in ZAL's online services. Please make sure to note down the "
                   "trip string so you don't forget it, and be careful not to share it with others."));
    }
    else if (button == downloadButton)
    {
        if (auto& launch = ZalAudioProcessorEditor::downloadsPageLauncher())
            launch (juce::URL (ZalAudioProcessorEditor::downloadsPage));
    }
    else if (button == downloadWarningToggle)
    {
        processor->setAppSetting ("PluginDownloadWarning", button->getToggleState());
    }
    else if (button == wifiButton)
    {
        openWifiSelector();
    }
}

void SettingsComponentBase::icloudSyncAnswered (int result)
{
    bool written = true;
    if (result == 1)
    {
        processor->setSaveStatusOnIcloud (true);
        written = processor->saveProgramBank();
    }
    else if (result == 2)
    {
        processor->setSaveStatusOnIcloud (true);
        processor->loadProgramBank (true);
    }
    updateIcloudToggle();
    if (! written)
        showWriteFailure();
}

void SettingsComponentBase::restoreFactoryPresetsConfirmed (int result)
{
    if (result != 1)
        return;
    const bool written = processor->restoreFactoryPrograms();
    processor->chooseProgram (0);
    if (! written)
        showWriteFailure();
}

void SettingsComponentBase::showWriteFailure()
{
    kdjuce::KdAlertComponent::showMessage (alertParent(), TRANS ("Error"), TRANS ("Failed to write data to file."));
}

//==============================================================================
void SettingsComponentBase::handleComboBoxChange (juce::ComboBox* box)
{
    if (box == nullptr || (box != breathControllerBox && box != vibratoControllerBox && box != glideControllerBox))
        return;
    const int number = box->getSelectedItemIndex();
    if (number < 0 || number >= numControllerEntries)
        return;
    auto& engine = processor->getEngine();
    if (box == breathControllerBox)
        engine.setBreathController (number);
    else if (box == vibratoControllerBox)
        engine.setVibratoController (number);
    else
        engine.setGlideController (number);
}

void SettingsComponentBase::handleSliderValueChange (juce::Slider* slider)
{
    if (slider == nullptr || slider != tuningSlider)
        return;
    // The engine limits the pitch to 435 .. 445 (not-a-number gives 435).
    processor->getEngine().setTuning (slider->getValue());
}

//==============================================================================
void SettingsComponentBase::userNameChanged()
{
    if (userNameLabel != nullptr)
        processor->setUserName (userNameLabel->getText());
}

void SettingsComponentBase::tripKeyEditorShown()
{
    // The user edits the real key, never the mask.
    if (tripKeyLabel != nullptr)
        if (auto* editor = tripKeyLabel->getCurrentTextEditor())
            editor->setText (processor->tripKey, false);
}

void SettingsComponentBase::tripKeyChanged()
{
    if (tripKeyLabel == nullptr)
        return;
    // Only a confirmed edit gets here, with the typed text in the label;
    // Escape leaves the label (mask or empty) as it was.
    const auto typed = tripKeyLabel->getText();
    processor->setTripKey (typed);
    tripKeyLabel->setText (typed.isNotEmpty() ? tripKeyMask : "", juce::dontSendNotification);
}

void SettingsComponentBase::languageChanged()
{
    if (languageBox == nullptr)
        return;
    const auto shown = languageBox->getText();
    const juce::String code = shown == "English" ? "en" : shown == "Japanese" ? "ja" : "";
    processor->setLanguage (code, true);
    repaint();
}

void SettingsComponentBase::fullscreenToggled()
{
    if (fullscreenToggle == nullptr || ! processor->isStandaloneHolderPresent())
        return;
    if (auto* editor = activeEditor (*processor))
        editor->setFullScreen (fullscreenToggle->getToggleState());
}

//==============================================================================
void SettingsComponentBase::openWifiSelector()
{
    auto* view = alertParent();
    if (view == nullptr)
        return;
    closeWifiSelector();
    juce::WeakReference<SettingsComponentBase> self (this);
    // The selector calls back from its own button: delete it after that call has returned.
    overlay = std::make_unique<kdjuce::KdWiFiSelector> ([self] {
        juce::MessageManager::callAsync ([self] {
            if (auto* page = self.get())
                page->closeWifiSelector();
        });
    });
    overlay->setVisible (true);
    view->addAndMakeVisible (*overlay);
    overlay->toFront (true);
    overlay->setBounds (view->getLocalBounds());
}

void SettingsComponentBase::closeWifiSelector()
{
    if (overlay == nullptr)
        return;
    if (auto* parent = overlay->getParentComponent())
        parent->removeChildComponent (overlay.get());
    overlay.reset();
}
