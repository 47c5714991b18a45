#include "gui/sections/IphoneMasterEditor.h"

IphoneMasterEditor::IphoneMasterEditor (ZalAudioProcessor* processor, FlickListener* flickListener)
    : IphoneEditorBase (processor, flickListener)
{
    masterTitle = createTitle (TRANS ("MASTER"), { 200, 8, 128, 24 });
    eqLowKnob = createKnob (-18, 18, 0.1, 0xff005fff);
    eqHighKnob = createKnob (-18, 18, 0.1, 0xff005fff);
    tuneKnob = createKnob (-50, 50, 1, 0xff00ffff);
    volumeKnob = createKnob (0, 10, 0.1, 0xffff0000);
    eqLowCaption = createCaption (TRANS ("EQ LOW"));
    eqHighCaption = createCaption (TRANS ("EQ HIGH"));
    tuneCaption = createCaption (TRANS ("TUNE"));
    volumeCaption = createCaption (TRANS ("VOLUME"));
    responseKnob = createKnob (0, 25, 0.1, 0xff00c000);
    responseCaption = createCaption (TRANS ("RESPONSE"));
    breathTitle = createTitle (TRANS ("BREATH"), { 8, 8, 128, 24 });

    bindParameter (144, responseKnob.get());
    bindParameter (121, eqLowKnob.get());
    bindParameter (122, eqHighKnob.get());
    bindParameter (128, tuneKnob.get());
    bindParameter (129, volumeKnob.get());

    setSize (pageWidth, pageHeight);
    setUpControls();
}

IphoneMasterEditor::~IphoneMasterEditor() = default;

void IphoneMasterEditor::resized()
{
    const int c = getWidth() / 2;
    juce::Slider* knobs[] = { eqLowKnob.get(), eqHighKnob.get(), tuneKnob.get(), volumeKnob.get() };
    juce::Label* captions[] = { eqLowCaption.get(), eqHighCaption.get(), tuneCaption.get(), volumeCaption.get() };
    for (int i = 0; i < 4; ++i)
    {
        knobs[i]->setBounds (c - 76 + 88 * i, 80, 56, 56);
        captions[i]->setBounds (c - 92 + 88 * i, 48, 88, 24);
    }
    responseKnob->setBounds (c - 260, 80, 56, 56);
    responseCaption->setBounds (c - 276, 48, 88, 24);
}
