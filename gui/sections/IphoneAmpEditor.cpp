/*
 * Builds the page for both amplifiers and ties each knob and source box to a fixed host parameter
 * index. The constructor creates the controls, binds them, sizes the page and then lets the base
 * fill and refresh them, and each step relies on the one before.
 */
#include "gui/sections/IphoneAmpEditor.h"

IphoneAmpEditor::IphoneAmpEditor (ZalAudioProcessor* processor, FlickListener* flickListener)
    : IphoneEditorBase (processor, flickListener)
{
    // This title gets its place here and is not moved in resized, so it stays at the left edge at
    // any width.
    amp1Title = createTitle (TRANS ("AMP 1"), { 8, 8, 88, 24 });
    level1Knob = createKnob (0, 10, 0.1, 0xffff0000);
    breath1Knob = createKnob (0, 10, 0.1, 0xffffff00);
    level2Knob = createKnob (0, 10, 0.1, 0xffff0000);
    breath2Knob = createKnob (0, 10, 0.1, 0xffffff00);
    level1Caption = createCaption (TRANS ("LEVEL"));
    amp2Title = createTitle (TRANS ("AMP 2"));
    level2Caption = createCaption (TRANS ("LEVEL"));
    // Each stands over its breath knob in place of a caption.
    breath1SourceBox = createChoiceBox ({ "BREATH", "BR*EG1", "BR*EG2", "BR*EG3", "BR*EG4" });
    breath2SourceBox = createChoiceBox ({ "BREATH", "BR*EG1", "BR*EG2", "BR*EG3", "BR*EG4" });

    bindParameter (52, level1Knob.get());
    bindParameter (53, breath1Knob.get());
    bindParameter (54, level2Knob.get());
    bindParameter (55, breath2Knob.get());
    bindParameter (148, breath1SourceBox.get());
    bindParameter (149, breath2SourceBox.get());

    // Sizing the page runs resized, which uses the other controls without null checks, so they
    // must exist by now.
    setSize (pageWidth, pageHeight);
    setUpControls();
}

IphoneAmpEditor::~IphoneAmpEditor() = default;

void IphoneAmpEditor::resized()
{
    // Positions count from the centre: at the page width of 568, c is 284 and the first knob
    // starts at x 56.
    const int c = getWidth() / 2;
    level1Knob->setBounds (c - 228, 80, 56, 56);
    breath1Knob->setBounds (c - 96, 80, 56, 56);
    level2Knob->setBounds (c + 40, 80, 56, 56);
    breath2Knob->setBounds (c + 172, 80, 56, 56);
    level1Caption->setBounds (c - 236, 48, 72, 24);
    amp2Title->setBounds (c + 8, 8, 88, 24);
    level2Caption->setBounds (c + 32, 48, 72, 24);
    breath1SourceBox->setBounds (c - 120, 48, 104, 24);
    breath2SourceBox->setBounds (c + 148, 48, 104, 24);
}
