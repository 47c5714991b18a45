/*
 * Builds the page for the third filter, whose switch and four knobs are bound to parameters 47 to
 * 51. Everything resized touches is created before setSize, since that call lays the page out
 * immediately.
 */
#include "gui/sections/IphoneFilter3Editor.h"

IphoneFilter3Editor::IphoneFilter3Editor (ZalAudioProcessor* processor, FlickListener* flickListener)
    : IphoneEditorBase (processor, flickListener)
{
    // A step of 1 keeps this knob on whole numbers from 2 to 24, unlike the others, which move in
    // tenths.
    stagesKnob = createKnob (2, 24, 1, 0xff005fff);
    frequencyKnob = createKnob (0, 10, 0.1, 0xff005fff);
    resonanceKnob = createKnob (-10, 10, 0.1, 0xff005fff);
    mixKnob = createKnob (-10, 10, 0.1, 0xffff0000);
    stagesCaption = createCaption (TRANS ("STAGES"));
    enabledSwitch = createSwitch (TRANS ("ENABLED"), { 168, 8, 112, 24 });
    title = createTitle (TRANS ("FILTER 3"), { 8, 8, 120, 24 });
    frequencyCaption = createCaption (TRANS ("FREQUENCY"));
    resonanceCaption = createCaption (TRANS ("RESONANCE"));
    mixCaption = createCaption (TRANS ("MIX"));

    bindParameter (47, enabledSwitch.get());
    bindParameter (48, stagesKnob.get());
    bindParameter (49, frequencyKnob.get());
    bindParameter (50, resonanceKnob.get());
    bindParameter (51, mixKnob.get());

    setSize (pageWidth, pageHeight);
    setUpControls();
}

IphoneFilter3Editor::~IphoneFilter3Editor() = default;

void IphoneFilter3Editor::resized()
{
    // The title and the switch keep the bounds given at creation. The rest follows the page's
    // centre, with knob centres at c - 200, c - 68, c + 68 and c + 200.
    const int c = getWidth() / 2;
    stagesKnob->setBounds (c - 228, 80, 56, 56);
    frequencyKnob->setBounds (c - 96, 80, 56, 56);
    resonanceKnob->setBounds (c + 40, 80, 56, 56);
    mixKnob->setBounds (c + 172, 80, 56, 56);
    stagesCaption->setBounds (c - 236, 48, 72, 24);
    frequencyCaption->setBounds (c - 120, 48, 104, 24);
    resonanceCaption->setBounds (c + 16, 48, 104, 24);
    mixCaption->setBounds (c + 164, 48, 72, 24);
}
