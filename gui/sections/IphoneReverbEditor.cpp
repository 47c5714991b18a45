#include "gui/sections/IphoneReverbEditor.h"

IphoneReverbEditor::IphoneReverbEditor (ZalAudioProcessor* processor, FlickListener* flickListener)
    : FxEditorPageBase (processor, flickListener, 4)
{
    sizeCaption = createCaption (TRANS ("ROOM SIZE"));
    wetDryKnob = createKnob (0, 10, 0.1, 0xffff0000);
    sizeKnob = createKnob (0, 10, 0.1, 0xffc0c0c0);
    widthKnob = createKnob (0, 10, 0.1, 0xffc0c0c0);
    highDampKnob = createKnob (0, 10, 0.1, 0xff00ffff);
    bypassSwitch = createSwitch (TRANS ("BYPASS"));
    widthCaption = createCaption (TRANS ("WIDTH"));
    highDampCaption = createCaption (TRANS ("HIGH DAMP"));
    wetDryCaption = createCaption (TRANS ("WET/DRY"));
    title = createTitle (TRANS ("REVERB"));

    findEffect ("ZAL Reverb");
    bindParameter (fxParameterBase + 0, bypassSwitch.get());
    bindParameter (fxParameterBase + 1, sizeKnob.get());
    bindParameter (fxParameterBase + 2, widthKnob.get());
    bindParameter (fxParameterBase + 3, highDampKnob.get());
    bindParameter (fxParameterBase + 4, wetDryKnob.get());
    applyBypassFlag();

    setSize (pageWidth, pageHeight);
    setUpControls();
}

IphoneReverbEditor::~IphoneReverbEditor() = default;

void IphoneReverbEditor::resized()
{
    const int c = getWidth() / 2;
    sizeCaption->setBounds (c - 244, 48, 88, 24);
    wetDryKnob->setBounds (c + 172, 80, 56, 56);
    sizeKnob->setBounds (c - 228, 80, 56, 56);
    widthKnob->setBounds (c - 96, 80, 56, 56);
    highDampKnob->setBounds (c + 40, 80, 56, 56);
    bypassSwitch->setBounds (c - 164, 8, 96, 24);
    widthCaption->setBounds (c - 104, 48, 72, 24);
    highDampCaption->setBounds (c + 24, 48, 88, 24);
    wetDryCaption->setBounds (c + 156, 48, 88, 24);
    title->setBounds (c - 276, 8, 150, 24);
}
