#include "gui/sections/IphonePitchGlideEditor.h"

IphonePitchGlideEditor::IphonePitchGlideEditor (ZalAudioProcessor* processor, FlickListener* flickListener)
    : IphoneEditorBase (processor, flickListener)
{
    pitchTitle = createTitle (TRANS ("PITCH"), { 8, 8, 94, 24 });
    transposeKnob = createKnob (-24, 24, 1, 0xff00ffff);
    // Whole semitones, although the parameter also takes halves.
    bendKnob = createKnob (0, 24, 1, 0xff00ffff);
    glideRateKnob = createKnob (0, 10, 0.1, 0xff00ffff);
    midiControlSwitch = createSwitch (TRANS ("MIDI CONTROL"), { 344, 8, 144, 24 });
    glideTitle = createTitle (TRANS ("GLIDE"), { 248, 8, 94, 24 });
    glideModeBox = createChoiceBox ({ "RATE", "TIME" }, { 344, 88, 80, 24 });
    transCaption = createCaption (TRANS ("TRANS"));
    bendCaption = createCaption (TRANS ("BEND"));
    rateCaption = createCaption (TRANS ("RATE"));
    modeCaption = createCaption (TRANS ("MODE"), juce::Justification::centredLeft);
    minimumKnob = createKnob (0, 10, 0.1, 0xff00ffff);
    minimumCaption = createCaption (TRANS ("MINIMUM"));

    bindParameter (116, transposeKnob.get());
    bindParameter (117, bendKnob.get());
    bindParameter (120, glideRateKnob.get());
    bindParameter (118, midiControlSwitch.get());
    bindParameter (119, glideModeBox.get());
    bindParameter (150, minimumKnob.get());

    setSize (pageWidth, pageHeight);
    setUpControls();
}

IphonePitchGlideEditor::~IphonePitchGlideEditor() = default;

void IphonePitchGlideEditor::resized()
{
    const int c = getWidth() / 2;
    transposeKnob->setBounds (c - 228, 80, 56, 56);
    bendKnob->setBounds (c - 148, 80, 56, 56);
    glideRateKnob->setBounds (c - 28, 80, 56, 56);
    minimumKnob->setBounds (c + 172, 80, 56, 56);
    transCaption->setBounds (c - 236, 48, 72, 24);
    bendCaption->setBounds (c - 156, 48, 72, 24);
    rateCaption->setBounds (c - 36, 48, 72, 24);
    modeCaption->setBounds (c + 60, 48, 56, 24);
    minimumCaption->setBounds (c + 164, 48, 72, 24);
}
