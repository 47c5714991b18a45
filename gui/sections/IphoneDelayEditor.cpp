/*
 * Builds the page for one delay, with the index given at construction choosing which. That index
 * sets the effect index, the number in the title and the name used to look up the parameters. The
 * six controls are bound to consecutive parameters from there, and the bypass state is applied
 * once they are all bound.
 */
#include "gui/sections/IphoneDelayEditor.h"

IphoneDelayEditor::IphoneDelayEditor (ZalAudioProcessor* processor, FlickListener* flickListener, int index)
    : FxEditorPageBase (processor, flickListener, 2 + index), delayIndex (index)
{
    title = createTitle (TRANS ("DELAY"));
    timeKnob = createKnob (0.001, 2, 0.001, 0xffc0c0c0);
    // Half way round, the knob stands near 0.5 instead of 1, which leaves finer control over short
    // times.
    timeKnob->setSkewFactor (0.5);
    feedbackKnob = createKnob (0, 10, 0.1, 0xffffff00);
    lowpassKnob = createKnob (10, 20000, 10, 0xff00ffff);
    highpassKnob = createKnob (10, 20000, 10, 0xff00ffff);
    bypassSwitch = createSwitch (TRANS ("BYPASS"));
    timeCaption = createCaption (TRANS ("TIME"));
    feedbackCaption = createCaption (TRANS ("FEEDBACK"));
    lowpassCaption = createCaption (TRANS ("LOWPASS"));
    highpassCaption = createCaption (TRANS ("HIGHPASS"));
    wetDryKnob = createKnob (0, 10, 0.1, 0xffff0000);
    wetDryCaption = createCaption (TRANS ("WET/DRY"));

    timeKnob->setLookAndFeel (&lookAndFeelSec);
    lowpassKnob->setLookAndFeel (&lookAndFeelHz);
    highpassKnob->setLookAndFeel (&lookAndFeelHz);

    // Names count from 1 while indices count from 0: delayIndex 0 gives effect index 2, the title
    // "DELAY 1" and the lookup name "ZAL Delay1".
    const auto number = juce::String (delayIndex + 1);
    title->setText ("DELAY " + number, juce::dontSendNotification);
    findEffect ("ZAL Delay" + number);
    bindParameter (fxParameterBase + 0, bypassSwitch.get());
    bindParameter (fxParameterBase + 1, timeKnob.get());
    bindParameter (fxParameterBase + 2, feedbackKnob.get());
    bindParameter (fxParameterBase + 3, lowpassKnob.get());
    bindParameter (fxParameterBase + 4, highpassKnob.get());
    bindParameter (fxParameterBase + 5, wetDryKnob.get());
    applyBypassFlag();

    setSize (pageWidth, pageHeight);
    setUpControls();
}

IphoneDelayEditor::~IphoneDelayEditor()
{
    // The look and feel objects belong to this page, so the knobs let go of them before either is
    // destroyed.
    timeKnob->setLookAndFeel (nullptr);
    lowpassKnob->setLookAndFeel (nullptr);
    highpassKnob->setLookAndFeel (nullptr);
}

void IphoneDelayEditor::resized()
{
    const int c = getWidth() / 2;
    title->setBounds (c - 276, 8, 150, 24);
    // The five knobs stand 100 pixels apart, and each 88 pixel caption starts 16 pixels further
    // left, which centres it over its 56 pixel knob.
    timeKnob->setBounds (c - 228, 80, 56, 56);
    feedbackKnob->setBounds (c - 128, 80, 56, 56);
    lowpassKnob->setBounds (c - 28, 80, 56, 56);
    highpassKnob->setBounds (c + 72, 80, 56, 56);
    bypassSwitch->setBounds (c - 164, 8, 96, 24);
    timeCaption->setBounds (c - 244, 48, 88, 24);
    feedbackCaption->setBounds (c - 144, 48, 88, 24);
    lowpassCaption->setBounds (c - 44, 48, 88, 24);
    highpassCaption->setBounds (c + 56, 48, 88, 24);
    wetDryKnob->setBounds (c + 172, 80, 56, 56);
    wetDryCaption->setBounds (c + 156, 48, 88, 24);
}
