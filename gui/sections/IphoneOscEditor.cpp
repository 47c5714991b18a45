#include "gui/sections/IphoneOscEditor.h"

IphoneOscEditor::IphoneOscEditor (ZalAudioProcessor* processor, FlickListener* flickListener, int index)
    : IphoneEditorBase (processor, flickListener), oscIndex (index)
{
    title = createTitle (TRANS ("OSC 1"), { 8, 8, 94, 24 });
    semiKnob = createKnob (-36, 36, 1, 0xff00ffff);
    tuneKnob = createKnob (-50, 50, 1, 0xff00ffff);
    sawKnob = createKnob (0, 10, 0.1, 0xffff0000);
    triKnob = createKnob (0, 10, 0.1, 0xffff0000);
    pwmKnob = createKnob (0, 10, 0.1, 0xffff0000);
    widthKnob = createKnob (0, 10, 0.1, 0xffffff00);
    syncSwitch = createSwitch (TRANS ("SYNC"), { 256, 8, 80, 24 });
    out1Switch = createSwitch (TRANS ("OUT 1"), { 352, 8, 80, 24 });
    out2Switch = createSwitch (TRANS ("OUT 2"), { 448, 8, 80, 24 });
    semiCaption = createCaption (TRANS ("SEMI"));
    tuneCaption = createCaption (TRANS ("TUNE"));
    sawCaption = createCaption (TRANS ("SAW"));
    pwmCaption = createCaption (TRANS ("PWM\n"));
    widthCaption = createCaption (TRANS ("WIDTH"));
    // Stands over the TRI knob in place of its caption.
    waveBox = createChoiceBox ({ "TRI" }, { 280, 48, 88, 24 }, juce::Justification::centred);

    // Numbers and the noise oscillator's names read the same in every language.
    title->setText ("OSC " + juce::String (oscIndex + 1), juce::dontSendNotification);
    if (oscIndex == 3)
    {
        pwmCaption->setText ("NOISE", juce::dontSendNotification);
        widthCaption->setText ("LO-FI", juce::dontSendNotification);
    }

    const int base = 9 * oscIndex;
    bindParameter (base + 0, syncSwitch.get());
    bindParameter (base + 1, semiKnob.get());
    bindParameter (base + 2, tuneKnob.get());
    bindParameter (base + 3, sawKnob.get());
    bindParameter (base + 4, triKnob.get());
    bindParameter (base + 5, pwmKnob.get());
    bindParameter (base + 6, widthKnob.get());
    bindParameter (base + 7, out1Switch.get());
    bindParameter (base + 8, out2Switch.get());
    bindParameter (130 + oscIndex, waveBox.get());

    setSize (pageWidth, pageHeight);
    setUpControls();
}

IphoneOscEditor::~IphoneOscEditor() = default;

void IphoneOscEditor::paint (juce::Graphics& g)
{
    IphoneEditorBase::paint (g);
    // Joins the pulse (noise) level and width captions.
    g.setColour (juce::Colour (0xc0ffffff));
    g.fillRect (430, 59, 24, 2);
}

void IphoneOscEditor::resized()
{
    const int c = getWidth() / 2;
    semiKnob->setBounds (c - 228, 80, 56, 56);
    tuneKnob->setBounds (c - 148, 80, 56, 56);
    sawKnob->setBounds (c - 68, 80, 56, 56);
    triKnob->setBounds (c + 12, 80, 56, 56);
    pwmKnob->setBounds (c + 92, 80, 56, 56);
    widthKnob->setBounds (c + 172, 80, 56, 56);
    semiCaption->setBounds (c - 228, 48, 56, 24);
    tuneCaption->setBounds (c - 148, 48, 56, 24);
    sawCaption->setBounds (c - 68, 48, 56, 24);
    pwmCaption->setBounds (c + 92, 48, 56, 24);
    widthCaption->setBounds (c + 172, 48, 56, 24);
}
