/*
 * Builds a two-column settings page at fixed positions and connects it to the shared settings
 * code. The constructor creates the controls, lends the working ones to the base class as raw
 * pointers and then calls setUpControls(). From then on user input goes to the base class
 * handlers, except for the close button, which this page answers itself by asking the active
 * editor to take the page down.
 */
#include "gui/settings/MacMiniSettingsComponent.h"

#include "gui/editor/ZalAudioProcessorEditor.h"
#include "gui/settings/SettingsControls.h"

using namespace zal::settings;
using R = juce::Rectangle<int>;

MacMiniSettingsComponent::MacMiniSettingsComponent (ZalAudioProcessor* p) : SettingsComponentBase (p)
{
    // The full qualification is needed because the base class has a member named closeButton that
    // hides the function; the same goes for tuningSlider below.
    zal::settings::closeButton (*this, closeTextButton, this);
    // The helper returns the label it made, so the colour can be chained on: white at 0xc0 / 0xff,
    // about 75 % opaque.
    label (*this, titleLabel, TRANS ("SETTINGS"), R (8, 8, 128, 24), 24.0f)
        .setColour (juce::Label::textColourId, juce::Colour (0xc0ffffff));
    button (*this, audioSetup, TRANS ("Open Audio and MIDI Setup..."), this, R (24, 120, 248, 24));
    toggle (*this, icloud, TRANS ("Save presets on iCloud"), this, R (296, 216, 248, 24));
    label (*this, knobModeCaption, TRANS ("Knob Mode"), R (296, 72, 88, 24));
    toggle (*this, rotary, TRANS ("Rotary"), this, R (384, 72, 80, 24));
    toggle (*this, vertical, TRANS ("Vertical"), this, R (472, 72, 88, 24));
    toggle (*this, programChange, TRANS ("Receive MIDI Program Change"), this, R (296, 40, 248, 24));
    comboBox (*this, breathBox, this, R (136, 200, 136, 24));
    label (*this, breathCaption, TRANS ("Breath Control"), R (24, 200, 112, 24));
    button (*this, restoreFactory, TRANS ("Restore Factory Presets"), this, R (296, 184, 248, 24));
    // Gets no bounds here; resized() places it.
    button (*this, loadBackup, TRANS ("Load all programs..."), this);
    button (*this, backup, TRANS ("Backup all programs..."), this, R (296, 104, 248, 24));
    button (*this, switchToDesktop, TRANS ("Switch to Desktop View"), this, R (24, 40, 248, 24));
    label (*this, viewSizeCaption, TRANS ("View Size"), R (24, 80, 80, 24));
    button (*this, small, TRANS ("Small"), this, R (112, 80, 72, 24));
    button (*this, large, TRANS ("Large"), this, R (200, 80, 72, 24));
    zal::settings::tuningSlider (*this, tuning, this, R (80, 160, 176, 24));
    label (*this, hzCaption, "Hz", R (256, 160, 32, 24));
    label (*this, tuningCaption, TRANS ("Tuning"), R (24, 160, 56, 24));
    comboBox (*this, vibratoBox, this, R (136, 232, 136, 24));
    label (*this, vibratoCaption, TRANS ("Vibrato Control"), R (24, 232, 112, 24));
    label (*this, glideCaption, TRANS ("Glide Control"), R (24, 264, 112, 24));
    comboBox (*this, glideBox, this, R (136, 264, 136, 24));
    label (*this, userNameCaption, TRANS ("User Name:"), R (296, 248, 88, 24));
    label (*this, tripKeyCaption, TRANS ("Trip Key:"), R (296, 280, 72, 24));
    editableLabel (*this, userName, this, R (376, 248, 168, 24));
    editableLabel (*this, tripKey, this, R (360, 280, 160, 24));
    button (*this, tripHelp, "?", this, R (520, 280, 24, 24));

    // The base class sees only these borrowed pointers. They must be set before setUpControls(),
    // and the page must keep owning the controls as long as the base class uses them.
    audioSetupButton = audioSetup.get();
    icloudToggle = icloud.get();
    rotaryToggle = rotary.get();
    verticalToggle = vertical.get();
    programChangeToggle = programChange.get();
    breathControllerBox = breathBox.get();
    restoreFactoryButton = restoreFactory.get();
    loadBackupButton = loadBackup.get();
    backupButton = backup.get();
    switchToDesktopButton = switchToDesktop.get();
    smallViewButton = small.get();
    largeViewButton = large.get();
    tuningSlider = tuning.get();
    vibratoControllerBox = vibratoBox.get();
    glideControllerBox = glideBox.get();
    userNameLabel = userName.get();
    tripKeyLabel = tripKey.get();
    tripHelpButton = tripHelp.get();

    setUpControls();
    // Comes after the shared set-up so that the toggle ends up hidden whatever the set-up did with
    // it.
    icloud->setVisible (false);
    // Triggers the first resized(), which uses closeTextButton and loadBackup unchecked, so it has
    // to follow their creation.
    setSize (568, 320);
}

MacMiniSettingsComponent::~MacMiniSettingsComponent() = default;

void MacMiniSettingsComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff323e44));
}

void MacMiniSettingsComponent::resized()
{
    closeTextButton->setBounds (getWidth() / 2 + 252, 8, 24, 24);
    // At a width of 568 this is 284 + 12 = 296, the left edge of the right column, in the gap
    // between the backup button (y 104) and the factory restore button (y 184).
    loadBackup->setBounds (getWidth() / 2 + 12, 144, 248, 24);
}

void MacMiniSettingsComponent::buttonClicked (juce::Button* b)
{
    if (b == closeTextButton.get())
    {
        // Without an active editor the cast gives null and the click does nothing. Once
        // showSettings (false) has run, no member may be touched, as the page no longer exists.
        if (auto* editor = dynamic_cast<ZalAudioProcessorEditor*> (processor->getActiveEditor()))
            editor->showSettings (false); // deletes this page
    }
    else
    {
        // Kept in the else branch so that the shared handler never runs on a page that has just
        // been deleted.
        handleButtonClick (b);
    }
}
