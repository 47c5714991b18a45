/*
 * Builds the desktop settings page, with its controls in three columns, and connects it to the
 * shared settings code. The constructor creates the controls, lends most of them to the base class
 * as raw pointers, adapts the page to the way the processor is wrapped and then runs
 * setUpControls(). Events go to the base class handlers, except for three things the page does
 * itself: closing, switching to the mobile view and choosing the view size. Closing deletes the
 * page, so nothing may follow it in the handler.
 */
#include "gui/settings/MacSettingsComponent.h"

#include "gui/editor/ZalAudioProcessorEditor.h"
#include "gui/settings/SettingsControls.h"

using namespace zal::settings;
using R = juce::Rectangle<int>;

MacSettingsComponent::MacSettingsComponent (ZalAudioProcessor* p) : SettingsComponentBase (p)
{
    label (*this, titleLabel, TRANS ("SETTINGS"), R (32, 8, 136, 24), 24.0f)
        .setColour (juce::Label::textColourId, juce::Colour (0xc0ffffff));
    // Qualified in full, as is tuningSlider below, because inherited members of the same names
    // hide these functions.
    zal::settings::closeButton (*this, closeTextButton, this, R (8, 8, 24, 24));
    button (*this, audioSetup, TRANS ("Open Audio and MIDI Setup..."), this, R (32, 72, 248, 24));
    toggle (*this, icloud, TRANS ("Save programs on iCloud"), this, R (312, 192, 248, 24));
    label (*this, knobMode, TRANS ("Knob Mode"), R (592, 64, 104, 24));
    toggle (*this, rotary, TRANS ("Rotary"), this, R (672, 64, 96, 24));
    toggle (*this, vertical, TRANS ("Vertical"), this, R (768, 64, 96, 24));
    toggle (*this, programChange, TRANS ("Receive MIDI Program Change"), this, R (32, 272, 248, 24));
    comboBox (*this, breathBox, this, R (144, 304, 136, 24));
    label (*this, breathCaption, TRANS ("Breath Control"), R (32, 304, 112, 24));
    button (*this, restoreFactory, TRANS ("Restore Factory Presets"), this, R (312, 152, 248, 24));
    button (*this, loadBackup, TRANS ("Load all programs..."), this, R (312, 112, 248, 24));
    button (*this, backup, TRANS ("Backup all programs..."), this, R (312, 72, 248, 24));
    // In the UI column under the language, where they overlap nothing.
    auto& sizes = comboBox (*this, viewSizeBox, this, R (680, 160, 160, 24));
    // Item IDs start at 1, so Tiny is 1 and Huge is 5. The selection below and the range check in
    // comboBoxChanged() rely on this numbering, so a new size must be added there as well.
    sizes.addItemList ({ "Tiny", "Small", "Medium", "Large", "Huge" }, 1);
    label (*this, viewSize, TRANS ("View Size"), R (592, 160, 88, 24));
    button (*this, switchToMobile, TRANS ("Switch to Mobile View"), this, R (592, 200, 248, 24));
    zal::settings::tuningSlider (*this, tuning, this, R (88, 112, 176, 24));
    label (*this, hzCaption, "Hz", R (264, 120, 32, 24));
    label (*this, tuningCaption, TRANS ("Tuning"), R (32, 112, 56, 24));
    label (*this, vibratoCaption, TRANS ("Vibrato Control"), R (32, 336, 112, 24));
    comboBox (*this, vibratoBox, this, R (144, 336, 136, 24));
    label (*this, glideCaption, TRANS ("Glide Control"), R (32, 368, 112, 24));
    comboBox (*this, glideBox, this, R (144, 368, 136, 24));
    toggle (*this, chorus, TRANS ("Chorus"), this, R (120, 176, 80, 24));
    toggle (*this, phaser, TRANS ("Phaser"), this, R (32, 176, 80, 24));
    toggle (*this, delay1, TRANS ("Delay 1"), this, R (208, 176, 80, 24));
    toggle (*this, delay2, TRANS ("Delay 2"), this, R (32, 200, 80, 24));
    toggle (*this, reverb, TRANS ("Reverb"), this, R (120, 200, 80, 24));
    label (*this, fxBypass, TRANS ("FX Bypass"), R (32, 152, 104, 24));
    label (*this, userNameCaption, TRANS ("User Name:"), R (312, 224, 88, 24));
    label (*this, tripKeyCaption, TRANS ("Trip Key:"), R (312, 256, 72, 24));
    editableLabel (*this, userName, this, R (392, 224, 168, 24));
    editableLabel (*this, tripKey, this, R (376, 256, 160, 24));
    button (*this, tripHelp, "?", this, R (536, 256, 24, 24));
    comboBox (*this, language, this, R (680, 104, 160, 24));
    label (*this, languageCaption, TRANS ("Language"), R (592, 104, 88, 24));
    label (*this, plugins, TRANS ("AU/VST3 plugins"), R (312, 328, 120, 24));
    button (*this, download, TRANS ("Download"), this, R (432, 328, 128, 24));
    toggle (*this, downloadWarning, TRANS ("Show download message at launch"), this, R (312, 360, 248, 24));
    // Created without bounds; resized() places it in the left column.
    button (*this, bluetoothMidi, TRANS ("Bluetooth MIDI Setup..."), this);
    toggle (*this, fullscreen, TRANS ("Fullscreen"), this, R (312, 424, 150, 24));
    label (*this, presetsHeading, TRANS ("PRESETS"), R (312, 40, 248, 24), 20.0f);
    label (*this, midiHeading, TRANS ("MIDI"), R (32, 240, 248, 24), 20.0f);
    label (*this, audioHeading, TRANS ("AUDIO"), R (32, 40, 248, 24), 20.0f);
    label (*this, uiHeading, TRANS ("UI"), R (592, 40, 248, 24), 20.0f);
    label (*this, pluginsHeading, TRANS ("PLUG-INS"), R (312, 296, 248, 24), 20.0f);
    button (*this, wifi, TRANS ("Wi-Fi Connection"), this, R (592, 408, 248, 24));
    label (*this, restartNote, TRANS ("* Restart is required to apply the setting"), R (592, 128, 248, 16), 12.0f);

    // Raw pointers through which the base class reaches the controls. They have to be in place
    // before setUpControls() runs. Controls that this page handles on its own, such as
    // closeTextButton, are not lent.
    audioSetupButton = audioSetup.get();
    icloudToggle = icloud.get();
    knobModeLabel = knobMode.get();
    rotaryToggle = rotary.get();
    verticalToggle = vertical.get();
    programChangeToggle = programChange.get();
    breathControllerBox = breathBox.get();
    restoreFactoryButton = restoreFactory.get();
    loadBackupButton = loadBackup.get();
    backupButton = backup.get();
    desktopViewSizeBox = viewSizeBox.get();
    viewSizeLabel = viewSize.get();
    switchToMobileButton = switchToMobile.get();
    tuningSlider = tuning.get();
    vibratoControllerBox = vibratoBox.get();
    glideControllerBox = glideBox.get();
    chorusBypassToggle = chorus.get();
    phaserBypassToggle = phaser.get();
    delay1BypassToggle = delay1.get();
    delay2BypassToggle = delay2.get();
    reverbBypassToggle = reverb.get();
    fxBypassLabel = fxBypass.get();
    userNameLabel = userName.get();
    tripKeyLabel = tripKey.get();
    tripHelpButton = tripHelp.get();
    languageBox = language.get();
    languageLabel = languageCaption.get();
    pluginsLabel = plugins.get();
    downloadButton = download.get();
    downloadWarningToggle = downloadWarning.get();
    bluetoothMidiButton = bluetoothMidi.get();
    fullscreenToggle = fullscreen.get();
    presetsSectionLabel = presetsHeading.get();
    midiSectionLabel = midiHeading.get();
    audioSectionLabel = audioHeading.get();
    uiSectionLabel = uiHeading.get();
    pluginsSectionLabel = pluginsHeading.get();
    wifiButton = wifi.get();

    // The plug-in download row is of use only in the standalone program; a user who sees this page
    // inside a host already runs the plug-in.
    if (processor->wrapperType != juce::AudioProcessor::wrapperType_Standalone)
    {
        plugins->setVisible (false);
        download->setVisible (false);
    }
    // Shows the stored size without a notification; otherwise comboBoxChanged() would run and
    // write the same value back to the processor.
    viewSizeBox->setSelectedId (processor->getDesktopEditorSize(), juce::dontSendNotification);
    // As an AUv3 the page still shows the layout button and the size box, but greyed out, so
    // neither can be used to change the editor.
    if (processor->wrapperType == juce::AudioProcessor::wrapperType_AudioUnitv3)
    {
        switchToMobile->setEnabled (false);
        viewSizeBox->setEnabled (false);
    }
    // Leads to the first resized(), so the Bluetooth button must have been created by now for it
    // to get its place.
    setSize (pageWidth, pageHeight);
    // Only the drawing is doubled: children and paint() keep working in 876 x 444 units, while the
    // page covers 1752 x 888 in its parent.
    setTransform (juce::AffineTransform::scale (2.0f));
    // Runs after the pointers are lent and the wrapper checks are done. Anything that must
    // override the set-up belongs after this call, like the block below.
    setUpControls();

#if JUCE_LINUX || JUCE_BSD
    // Linux hosts may not let the player shrink a plug-in's window, and this
    // is the only way into the compact layout: both stay on this page.
    switchToMobile->setVisible (true);
    // The label goes with its box: showing one without the other would leave a bare caption or an
    // unnamed box.
    viewSize->setVisible (true);
    viewSizeBox->setVisible (true);
#endif
}

MacSettingsComponent::~MacSettingsComponent() = default;

void MacSettingsComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff323e44));
    g.setColour (juce::Colour (0xc0ffffff));
    // One-unit divider lines in the gaps between the columns: the middle column runs from 312 to
    // 560 and the right one starts at 592.
    g.fillRect (296, 32, 1, 392);
    g.fillRect (576, 24, 1, 400);
}

void MacSettingsComponent::resized()
{
    // At the page width of 876 this gives 438 - 406 = 32, the left edge of the first column.
    if (bluetoothMidi != nullptr)
        bluetoothMidi->setBounds (getWidth() / 2 - 406, 408, 248, 24);
}

void MacSettingsComponent::buttonClicked (juce::Button* b)
{
    // The close button is tested first and shares no code with the other branches, because the
    // page may be gone when showSettings() returns. Without an active editor of the expected type
    // the click has no effect.
    if (b == closeTextButton.get())
    {
        // Deletes this page.
        if (auto* editor = dynamic_cast<ZalAudioProcessorEditor*> (processor->getActiveEditor()))
            editor->showSettings (false);
    }
    else if (b == switchToMobile.get())
    {
        // Goes straight to the processor; the shared handler does not see this click.
        processor->setMobileEditor (true);
    }
    else
    {
        // The remaining buttons and toggles are told apart in the base class by the pointers lent
        // to it in the constructor.
        handleButtonClick (b);
    }
}

void MacSettingsComponent::comboBoxChanged (juce::ComboBox* box)
{
    // The size box is answered here and not passed on; the breath, vibrato, glide and language
    // boxes go to the shared handler.
    if (box == viewSizeBox.get())
    {
        // A box with nothing selected reports 0, which the range check drops, so the processor is
        // given only the IDs 1 to 5 that the constructor added.
        const int id = box->getSelectedId();
        if (id >= 1 && id <= 5)
            processor->setDesktopEditorSize (id);
    }
    else
    {
        handleComboBoxChange (box);
    }
}

void MacSettingsComponent::sliderValueChanged (juce::Slider* slider)
{
    // The tuning slider is the only one on this page; the shared handler receives it through the
    // pointer lent in the constructor.
    handleSliderValueChange (slider);
}
