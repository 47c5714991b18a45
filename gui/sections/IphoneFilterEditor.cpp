/*
 * Builds the page for one of two filters that share a layout and differ in title and parameter
 * numbers, both worked out from filterIndex. The controls are created and bound first, then
 * setSize runs resized, which needs them to exist.
 */
#include "gui/sections/IphoneFilterEditor.h"

IphoneFilterEditor::IphoneFilterEditor (ZalAudioProcessor* processor, FlickListener* flickListener, int index)
    : IphoneEditorBase (processor, flickListener), filterIndex (index)
{
    title = createTitle (TRANS ("FILTER 1"), { 8, 8, 120, 24 });
    frequencyKnob = createKnob (0, 10, 0.1, 0xff005fff);
    resonanceKnob = createKnob (0, 10, 0.1, 0xff005fff);
    breathKnob = createKnob (-10, 10, 0.1, 0xffffff00);
    keyTrackKnob = createKnob (-10, 10, 0.1, 0xffffff00);
    typeBox = createChoiceBox ({ "LPF24", "LPF12", "HPF12", "BPF12" });
    // Stands over the breath knob in place of its caption.
    breathSourceBox = createChoiceBox ({ "BREATH", "BR*EG1", "BR*EG2", "BR*EG3", "BR*EG4" }, { 332, 48, 104, 24 });
    breathSourceBox->addSeparator();
    frequencyCaption = createCaption (TRANS ("FREQ"));
    resonanceCaption = createCaption (TRANS ("RESO"));
    keyTrackCaption = createCaption (TRANS ("KEY TRK"));
    typeCaption = createCaption (TRANS ("TYPE"));

    title->setText ("FILTER " + juce::String (filterIndex + 1), juce::dontSendNotification);

    // The five main parameters are consecutive, but the breath source sits apart. For filterIndex
    // 1 the base is 41, so type is 41, key tracking 44 and breath 45, while the source is 147.
    const int base = 36 + 5 * filterIndex;
    bindParameter (base + 1, frequencyKnob.get());
    bindParameter (base + 2, resonanceKnob.get());
    bindParameter (base + 4, breathKnob.get());
    bindParameter (base + 3, keyTrackKnob.get());
    bindParameter (base + 0, typeBox.get());
    bindParameter (146 + filterIndex, breathSourceBox.get());

    setSize (pageWidth, pageHeight);
    setUpControls();
}

IphoneFilterEditor::~IphoneFilterEditor() = default;

void IphoneFilterEditor::resized()
{
    // Five columns with centres 100 pixels apart. breathSourceBox is not moved here: its fixed
    // centre of 384 meets the breath knob's, c + 100, at a page width of 568.
    const int c = getWidth() / 2;
    frequencyKnob->setBounds (c - 128, 80, 56, 56);
    resonanceKnob->setBounds (c - 28, 80, 56, 56);
    breathKnob->setBounds (c + 72, 80, 56, 56);
    keyTrackKnob->setBounds (c + 172, 80, 56, 56);
    typeBox->setBounds (c - 244, 96, 88, 24);
    frequencyCaption->setBounds (c - 128, 48, 56, 24);
    resonanceCaption->setBounds (c - 28, 48, 56, 24);
    keyTrackCaption->setBounds (c + 164, 48, 72, 24);
    typeCaption->setBounds (c - 236, 48, 72, 24);
}
