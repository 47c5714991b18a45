#include "gui/settings/IphoneMidiSettingsComponent.h"

#include "gui/settings/SettingsControls.h"

using namespace zal::settings;
using R = juce::Rectangle<int>;

IphoneMidiSettingsComponent::IphoneMidiSettingsComponent (ZalAudioProcessor* p) : SettingsComponentBase (p)
{
    toggle (*this, programChange, TRANS ("Receive MIDI Program Change"), this, R (304, 8, 248, 24));
    comboBox (*this, breathBox, this);
    label (*this, breathCaption, TRANS ("Breath Control"), R (16, 8, 112, 24));
    label (*this, vibratoCaption, TRANS ("Vibrato Control"), R (16, 40, 112, 24));
    comboBox (*this, vibratoBox, this);
    label (*this, glideCaption, TRANS ("Glide Control"), R (16, 72, 112, 24));
    comboBox (*this, glideBox, this);
    button (*this, bluetoothMidi, TRANS ("Bluetooth MIDI Setup..."), this);

    programChangeToggle = programChange.get();
    breathControllerBox = breathBox.get();
    vibratoControllerBox = vibratoBox.get();
    glideControllerBox = glideBox.get();
    bluetoothMidiButton = bluetoothMidi.get();
    setUpControls();
    setSize (568, 111);
}

IphoneMidiSettingsComponent::~IphoneMidiSettingsComponent() = default;

void IphoneMidiSettingsComponent::resized()
{
    const int x = getWidth() / 2 - 156;
    breathBox->setBounds (x, 8, 136, 24);
    vibratoBox->setBounds (x, 40, 136, 24);
    glideBox->setBounds (x, 72, 136, 24);
    bluetoothMidi->setBounds (getWidth() / 2 + 20, 72, 248, 24);
}
