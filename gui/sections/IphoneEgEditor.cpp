/*
 * Builds the page for one envelope, with egIndex choosing both the number in the title and the
 * block of parameters its controls are bound to. The constructor creates the controls, binds them,
 * then sets the size, which runs resized; that order matters because resized dereferences every
 * knob and caption it places.
 */
#include "gui/sections/IphoneEgEditor.h"

IphoneEgEditor::IphoneEgEditor (ZalAudioProcessor* processor, FlickListener* flickListener, int index)
    : IphoneEditorBase (processor, flickListener), egIndex (index)
{
    attackKnob = createKnob (0, 10, 0.1, 0xff00c000);
    title = createTitle (TRANS ("EG 1"), { 8, 8, 88, 24 });
    decayKnob = createKnob (0, 10, 0.1, 0xff00c000);
    sustainKnob = createKnob (0, 10, 0.1, 0xff00c000);
    releaseKnob = createKnob (0, 10, 0.1, 0xff00c000);
    retriggerSwitch = createSwitch (TRANS ("RETRIGGER"), { 104, 8, 120, 24 });
    attackCaption = createCaption (TRANS ("ATTACK"));
    decayCaption = createCaption (TRANS ("DECAY"));
    sustainCaption = createCaption (TRANS ("SUSTAIN"));
    releaseCaption = createCaption (TRANS ("RELEASE"));

    // Replaces the text given at creation, so egIndex 3 reads "EG 4".
    title->setText ("EG " + juce::String (egIndex + 1), juce::dontSendNotification);

    // Each envelope takes five consecutive parameters: egIndex 0 covers 56 to 60 and egIndex 3
    // covers 71 to 75.
    const int base = 56 + 5 * egIndex;
    bindParameter (base + 4, retriggerSwitch.get());
    bindParameter (base + 0, attackKnob.get());
    bindParameter (base + 1, decayKnob.get());
    bindParameter (base + 2, sustainKnob.get());
    bindParameter (base + 3, releaseKnob.get());

    setSize (pageWidth, pageHeight);
    setUpControls();
}

IphoneEgEditor::~IphoneEgEditor() = default;

void IphoneEgEditor::resized()
{
    // Each caption shares its knob's centre, though widths differ: sustain is c + 40 + 28 for the
    // knob and c + 24 + 44 for the caption, both c + 68.
    const int c = getWidth() / 2;
    attackKnob->setBounds (c - 228, 80, 56, 56);
    decayKnob->setBounds (c - 96, 80, 56, 56);
    sustainKnob->setBounds (c + 40, 80, 56, 56);
    releaseKnob->setBounds (c + 172, 80, 56, 56);
    attackCaption->setBounds (c - 236, 48, 72, 24);
    decayCaption->setBounds (c - 104, 48, 72, 24);
    sustainCaption->setBounds (c + 24, 48, 88, 24);
    releaseCaption->setBounds (c + 156, 48, 88, 24);
}
