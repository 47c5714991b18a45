/*
 * Builds the chorus page on the shared effect page base, with its four controls bound to
 * consecutive parameters. The first parameter is looked up by the effect's name, so the page does
 * not depend on a fixed index.
 */
#include "gui/sections/IphoneChorusEditor.h"

IphoneChorusEditor::IphoneChorusEditor (ZalAudioProcessor* processor, FlickListener* flickListener)
    : FxEditorPageBase (processor, flickListener, 1)
{
    title = createTitle (TRANS ("CHORUS"));
    bypassSwitch = createSwitch (TRANS ("BYPASS"));
    rateKnob = createKnob (0.02, 10, 0.02, 0xff00c000);
    // The skew gives low rates more of the travel: half way round, the knob stands near 2.5
    // instead of 5.
    rateKnob->setSkewFactor (0.5);
    depthKnob = createKnob (0, 10, 0.1, 0xffffff00);
    mixKnob = createKnob (0, 10, 0.1, 0xffff0000);
    rateCaption = createCaption (TRANS ("RATE"));
    depthCaption = createCaption (TRANS ("DEPTH"));
    mixCaption = createCaption (TRANS ("MIX"));

    rateKnob->setLookAndFeel (&lookAndFeelHz);

    // This must come before the bindings, because fxParameterBase is -1 until the lookup.
    findEffect ("ZAL Chorus");
    bindParameter (fxParameterBase + 0, bypassSwitch.get());
    bindParameter (fxParameterBase + 1, rateKnob.get());
    bindParameter (fxParameterBase + 2, depthKnob.get());
    bindParameter (fxParameterBase + 3, mixKnob.get());
    applyBypassFlag();

    setSize (pageWidth, pageHeight);
    setUpControls();
}

IphoneChorusEditor::~IphoneChorusEditor()
{
    rateKnob->setLookAndFeel (nullptr);
}

void IphoneChorusEditor::resized()
{
    const int c = getWidth() / 2;
    title->setBounds (c - 276, 8, 150, 24);
    // The switch overlaps the title's box by 38 pixels; it was added later, so it lies in front.
    bypassSwitch->setBounds (c - 164, 8, 96, 24);
    rateKnob->setBounds (c - 228, 80, 56, 56);
    depthKnob->setBounds (c - 28, 80, 56, 56);
    mixKnob->setBounds (c + 172, 80, 56, 56);
    rateCaption->setBounds (c - 244, 48, 88, 24);
    depthCaption->setBounds (c - 44, 48, 88, 24);
    mixCaption->setBounds (c + 156, 48, 88, 24);
}
