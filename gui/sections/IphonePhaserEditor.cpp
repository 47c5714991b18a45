#include "gui/sections/IphonePhaserEditor.h"

IphonePhaserEditor::IphonePhaserEditor (ZalAudioProcessor* processor, FlickListener* flickListener)
    : FxEditorPageBase (processor, flickListener, 0)
{
    bypassSwitch = createSwitch (TRANS ("BYPASS"));
    stereoKnob = createKnob (0, 10, 0.1, 0xffc0c0c0);
    rateKnob = createKnob (0.02, 10, 0.02, 0xff00c000);
    rateKnob->setSkewFactor (0.5);
    feedbackKnob = createKnob (-10, 10, 0.1, 0xff00ffff);
    highDampKnob = createKnob (0, 10, 0.1, 0xff00ffff);
    wetDryKnob = createKnob (-10, 10, 0.1, 0xffff0000);
    stereoCaption = createCaption (TRANS ("STEREO"));
    rateCaption = createCaption (TRANS ("RATE"));
    title = createTitle (TRANS ("PHASER"));
    feedbackCaption = createCaption (TRANS ("FEEDBACK"));
    highDampCaption = createCaption (TRANS ("HIGH DAMP"));
    wetDryCaption = createCaption (TRANS ("WET/DRY"));

    rateKnob->setLookAndFeel (&lookAndFeelHz);

    findEffect ("ZAL Phaser");
    bindParameter (fxParameterBase + 0, bypassSwitch.get());
    bindParameter (fxParameterBase + 1, stereoKnob.get());
    bindParameter (fxParameterBase + 2, rateKnob.get());
    bindParameter (fxParameterBase + 3, feedbackKnob.get());
    bindParameter (fxParameterBase + 4, highDampKnob.get());
    bindParameter (fxParameterBase + 5, wetDryKnob.get());
    applyBypassFlag();

    setSize (pageWidth, pageHeight);
    setUpControls();
}

IphonePhaserEditor::~IphonePhaserEditor()
{
    rateKnob->setLookAndFeel (nullptr);
}

void IphonePhaserEditor::resized()
{
    const int c = getWidth() / 2;
    bypassSwitch->setBounds (c - 164, 8, 96, 24);
    stereoKnob->setBounds (c - 228, 80, 56, 56);
    rateKnob->setBounds (c - 128, 80, 56, 56);
    feedbackKnob->setBounds (c - 28, 80, 56, 56);
    highDampKnob->setBounds (c + 72, 80, 56, 56);
    wetDryKnob->setBounds (c + 172, 80, 56, 56);
    stereoCaption->setBounds (c - 236, 48, 72, 24);
    rateCaption->setBounds (c - 132, 48, 64, 24);
    title->setBounds (c - 276, 8, 150, 24);
    feedbackCaption->setBounds (c - 48, 48, 96, 24);
    highDampCaption->setBounds (c + 56, 48, 88, 24);
    wetDryCaption->setBounds (c + 164, 48, 72, 24);
}
