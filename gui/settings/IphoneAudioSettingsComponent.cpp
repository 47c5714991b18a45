#include "gui/settings/IphoneAudioSettingsComponent.h"

#include "gui/settings/SettingsControls.h"

using namespace zal::settings;
using R = juce::Rectangle<int>;

IphoneAudioSettingsComponent::IphoneAudioSettingsComponent (ZalAudioProcessor* p) : SettingsComponentBase (p)
{
    button (*this, audioSetup, TRANS ("Audio Device Settings..."), this);
    zal::settings::tuningSlider (*this, tuning, this, R (72, 8, 176, 24));
    label (*this, hzCaption, "Hz", R (248, 8, 32, 24));
    label (*this, tuningCaption, TRANS ("Tuning"), R (16, 8, 56, 24));
    // Stored nowhere: it starts off every time the overlay opens.
    toggle (*this, background, TRANS ("Background"), this, R (304, 8, 112, 24));
    label (*this, fxBypassCaption, TRANS ("FX Bypass"), R (16, 32, 80, 24));
    toggle (*this, chorus, TRANS ("Chorus"), this, R (112, 56, 80, 24));
    toggle (*this, phaser, TRANS ("Phaser"), this, R (16, 56, 80, 24));
    toggle (*this, delay1, TRANS ("Delay 1"), this, R (208, 56, 80, 24));
    toggle (*this, delay2, TRANS ("Delay 2"), this, R (16, 80, 80, 24));
    toggle (*this, reverb, TRANS ("Reverb"), this, R (112, 80, 80, 24));

    audioSetupButton = audioSetup.get();
    tuningSlider = tuning.get();
    chorusBypassToggle = chorus.get();
    phaserBypassToggle = phaser.get();
    delay1BypassToggle = delay1.get();
    delay2BypassToggle = delay2.get();
    reverbBypassToggle = reverb.get();
    setUpControls();
    setSize (568, 111);
}

IphoneAudioSettingsComponent::~IphoneAudioSettingsComponent() = default;

void IphoneAudioSettingsComponent::resized()
{
    audioSetup->setBounds (getWidth() / 2 + 20, 56, 248, 24);
}
