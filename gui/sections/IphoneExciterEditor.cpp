/*
 * Builds a page of five knobs for the exciter and enhancer, bound to parameters 123 to 127. The
 * constructor creates and binds the controls before setting the size, because that triggers
 * resized, which places knobs and captions in matching columns.
 */
#include "gui/sections/IphoneExciterEditor.h"

IphoneExciterEditor::IphoneExciterEditor (ZalAudioProcessor* processor, FlickListener* flickListener)
    : IphoneEditorBase (processor, flickListener)
{
    exciterTitle = createTitle (TRANS ("EXCITER"), { 8, 8, 112, 24 });
    // Starts near the third column, so both delays and the second mix knob come under this
    // heading.
    enhancerTitle = createTitle (TRANS ("ENHANCER"), { 240, 8, 128, 24 });
    exciterFrequencyKnob = createKnob (0, 10, 0.1, 0xff005fff);
    exciterMixKnob = createKnob (-10, 10, 0.1, 0xffff0000);
    delayLeftKnob = createKnob (0, 50, 0.1, 0xffc0c0c0);
    delayRightKnob = createKnob (0, 50, 0.1, 0xffc0c0c0);
    // Covers only the positive half of its parameter; a refresh from a
    // negative value clamps the knob silently and never writes it back.
    enhancerMixKnob = createKnob (0, 10, 0.1, 0xffff0000);
    frequencyCaption = createCaption (TRANS ("FREQ"));
    exciterMixCaption = createCaption (TRANS ("MIX"));
    delayLeftCaption = createCaption (TRANS ("DELAY L"));
    delayRightCaption = createCaption (TRANS ("DELAY R"));
    enhancerMixCaption = createCaption (TRANS ("MIX"));

    bindParameter (123, exciterFrequencyKnob.get());
    bindParameter (124, exciterMixKnob.get());
    bindParameter (125, delayLeftKnob.get());
    bindParameter (126, delayRightKnob.get());
    bindParameter (127, enhancerMixKnob.get());

    setSize (pageWidth, pageHeight);
    setUpControls();
}

IphoneExciterEditor::~IphoneExciterEditor() = default;

void IphoneExciterEditor::resized()
{
    const int c = getWidth() / 2;
    // Both arrays must keep the same order, since one index places a knob and its caption.
    juce::Slider* knobs[] = { exciterFrequencyKnob.get(), exciterMixKnob.get(), delayLeftKnob.get(),
                              delayRightKnob.get(), enhancerMixKnob.get() };
    juce::Label* captions[] = { frequencyCaption.get(), exciterMixCaption.get(), delayLeftCaption.get(),
                                delayRightCaption.get(), enhancerMixCaption.get() };
    for (int i = 0; i < 5; ++i)
    {
        // Columns are 100 pixels apart, with centres from c - 200 to c + 200. For i = 2 the knob
        // starts at c - 28 and the wider caption at c - 44, so both are centred on c.
        knobs[i]->setBounds (c - 228 + 100 * i, 80, 56, 56);
        captions[i]->setBounds (c - 244 + 100 * i, 48, 88, 24);
    }
}
