/*
 * Shows two LFOs side by side, each with a lamp that follows its output and a rate knob that gives
 * way to a division knob when BPM sync is on. A parameter change merely sets syncDisplayDirty;
 * timerCallback or handlePendingFlags later picks it up and calls updateSyncDisplay to swap the
 * knobs. The timer also reads the lamp values from lfoTap.
 */
#include "gui/sections/IphoneLfoEditor.h"

#include "engine/ZalCore.h"
#include "gui/editor/ZalLed.h"
#include "processor/ZalAudioProcessor.h"

namespace
{
// Named because each is used twice: to bind the switch and to choose the visible knob.
constexpr int lfo1BpmSync = 78;
constexpr int lfo2BpmSync = 82;
} // namespace

IphoneLfoEditor::IphoneLfoEditor (ZalAudioProcessor* processor, FlickListener* flickListener)
    : IphoneEditorBase (processor, flickListener),
      lfoTap (LfoDisplayTap::forEngine (processor->getEngine()))
{
    lfo1Title = createTitle (TRANS ("LFO 1"), { 8, 8, 88, 24 });
    rate1Knob = createKnob (0, 10, 0.1, 0xff00c000);
    rate2Knob = createKnob (0, 10, 0.1, 0xff00c000);
    note1Switch = createSwitch (TRANS ("NOTE"));
    bpm1Switch = createSwitch (TRANS ("BPM"));
    note2Switch = createSwitch (TRANS ("NOTE"));
    bpm2Switch = createSwitch (TRANS ("BPM"));
    lfo2Title = createTitle (TRANS ("LFO 2"));
    wave1Box = createChoiceBox ({ "SAW", "TRI", "SQU" });
    wave2Box = createChoiceBox ({ "SAW", "TRI", "SQU" });
    wave1Caption = createCaption (TRANS ("WAVE"));
    rate1Caption = createCaption (TRANS ("RATE"));
    sync1Caption = createCaption (TRANS ("SYNC"));
    wave2Caption = createCaption (TRANS ("WAVE"));
    rate2Caption = createCaption (TRANS ("RATE"));
    sync2Caption = createCaption (TRANS ("SYNC"));
    // Goes through the addresses of the two owning pointers, so each lamp is created in its
    // member.
    for (auto* led : { &led1, &led2 })
    {
        *led = std::make_unique<ZalLed>();
        (*led)->setLedColour (0xffff0000);
        addAndMakeVisible (**led);
    }
    // Whole steps from 0 to 22, giving 23 positions.
    division1Knob = createKnob (0, 22, 1, 0xff00c000);
    division2Knob = createKnob (0, 22, 1, 0xff00c000);

    updateSyncDisplay();

    // LFO 1 uses 76 to 79 and LFO 2 the same four controls at 80 to 83. The division knobs lie
    // outside those blocks, at 138 and 139.
    bindParameter (79, rate1Knob.get());
    bindParameter (83, rate2Knob.get());
    bindParameter (76, wave1Box.get());
    bindParameter (80, wave2Box.get());
    bindParameter (77, note1Switch.get());
    bindParameter (81, note2Switch.get());
    bindParameter (lfo1BpmSync, bpm1Switch.get());
    bindParameter (lfo2BpmSync, bpm2Switch.get());
    bindParameter (138, division1Knob.get());
    bindParameter (139, division2Knob.get());

    division1Knob->setLookAndFeel (&lookAndFeelBpm);
    division2Knob->setLookAndFeel (&lookAndFeelBpm);

    setSize (pageWidth, pageHeight);
    setUpControls();
}

IphoneLfoEditor::~IphoneLfoEditor()
{
    // Done while this class is still intact, because its parameterValueChanged override writes to
    // syncDisplayDirty.
    detachFromParameters();
    // JUCE requires that no component still uses a LookAndFeel when that object is destroyed.
    division1Knob->setLookAndFeel (nullptr);
    division2Knob->setLookAndFeel (nullptr);
}

// JUCE may deliver parameter changes on the audio thread, so no component is touched here. The
// flag is set for any parameter, which costs at most a repeated, harmless update.
void IphoneLfoEditor::parameterValueChanged (int parameterIndex, float newValue)
{
    IphoneEditorBase::parameterValueChanged (parameterIndex, newValue);
    // Also while off screen: the knob swap must be right when the page returns.
    syncDisplayDirty.store (true);
}

void IphoneLfoEditor::timerCallback()
{
    IphoneEditorBase::timerCallback();

    ZalLed* leds[] = { led1.get(), led2.get() };
    for (int l = 0; l < 2; ++l)
    {
        const float v = lfoTap->read (l, lfoReaders[(size_t) l]);
        // Setting the value just on a change spares the lamp needless updates while the LFO output
        // stands still.
        if (v != leds[l]->getValue())
            leds[l]->setValue (v);
    }

    // The exchange clears the flag before the values are read. A change arriving during the update
    // sets it again and is handled on a later pass.
    if (syncDisplayDirty.exchange (false))
        updateSyncDisplay();
}

// Does the knob swap without waiting for a timer tick; whichever of the two gets here first
// consumes the flag.
void IphoneLfoEditor::handlePendingFlags()
{
    if (syncDisplayDirty.exchange (false))
        updateSyncDisplay();
}

void IphoneLfoEditor::updateSyncDisplay()
{
    auto* processor = getAudioProcessor();
    // The switch value is a float, so 0 keeps the rate knob and 1 brings up the division knob.
    const bool sync1 = processor->getParameterPlainValue (lfo1BpmSync) >= 0.5f;
    const bool sync2 = processor->getParameterPlainValue (lfo2BpmSync) >= 0.5f;
    rate1Knob->setVisible (! sync1);
    division1Knob->setVisible (sync1);
    rate2Knob->setVisible (! sync2);
    division2Knob->setVisible (sync2);
}

void IphoneLfoEditor::resized()
{
    const int c = getWidth() / 2;
    rate1Knob->setBounds (c - 164, 80, 56, 56);
    rate2Knob->setBounds (c + 108, 80, 56, 56);
    // Same bounds as the rate knobs, which works because updateSyncDisplay shows one of each pair
    // at a time.
    division1Knob->setBounds (c - 164, 80, 56, 56);
    division2Knob->setBounds (c + 108, 80, 56, 56);
    note1Switch->setBounds (c - 92, 80, 80, 24);
    bpm1Switch->setBounds (c - 92, 112, 80, 24);
    note2Switch->setBounds (c + 180, 80, 80, 24);
    bpm2Switch->setBounds (c + 180, 112, 80, 24);
    lfo2Title->setBounds (c + 8, 8, 88, 24);
    wave1Box->setBounds (c - 252, 96, 72, 24);
    // Apart from the titles, LFO 2 repeats LFO 1 shifted by 272 pixels: c - 252 becomes c + 20,
    // and the lamp goes from c - 114 to c + 158.
    wave2Box->setBounds (c + 20, 96, 72, 24);
    wave1Caption->setBounds (c - 252, 48, 72, 24);
    rate1Caption->setBounds (c - 172, 48, 72, 24);
    sync1Caption->setBounds (c - 92, 48, 72, 24);
    wave2Caption->setBounds (c + 20, 48, 72, 24);
    rate2Caption->setBounds (c + 100, 48, 72, 24);
    sync2Caption->setBounds (c + 180, 48, 72, 24);
    led1->setBounds (c - 114, 78, 8, 8);
    led2->setBounds (c + 158, 78, 8, 8);
}
