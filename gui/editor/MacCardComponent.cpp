/*
 * Builds the desktop card at fixed coordinates, owns its controls, and lends raw pointers to the
 * base class, which works the common ones such as meters, keyboard and program buttons. Clicks are
 * handled here first and passed on to the base if no button matches. Changes to an effect's
 * bypass, from a parameter or from the settings, only set an atomic flag and post an async update;
 * the tab indicators are then recomputed on the message thread. Destruction runs in a strict
 * order: callbacks are cut off, the base's pointers cleared, and the controls deleted last.
 */
#include "gui/editor/MacCardComponent.h"

#include "gui/editor/ViewControls.h"
#include "gui/editor/ZalAudioProcessorEditor.h"
#include "gui/editor/ZalFxTabbedComponent.h"
#include "gui/editor/ZalLookAndFeel.h"
#include "gui/editor/ZalScope.h"
#include "gui/sections/IphoneAmpEditor.h"
#include "gui/sections/IphoneChorusEditor.h"
#include "gui/sections/IphoneDelayEditor.h"
#include "gui/sections/IphoneEgEditor.h"
#include "gui/sections/IphoneExciterEditor.h"
#include "gui/sections/IphoneFilter3Editor.h"
#include "gui/sections/IphoneFilterEditor.h"
#include "gui/sections/IphoneLfoEditor.h"
#include "gui/sections/IphoneModEditor.h"
#include "gui/sections/IphoneOscEditor.h"
#include "gui/sections/IphonePhaserEditor.h"
#include "gui/sections/IphonePitchGlideEditor.h"
#include "gui/sections/IphoneReverbEditor.h"
#include "gui/sections/IphoneRoutingEditor.h"

namespace
{
constexpr juce::uint32 dim = 0xc0ffffff;
constexpr juce::uint32 tabColour = 0xffd3d3d3;
constexpr juce::uint32 cardButtonColour = 0xff3f5672;
// Keys for getFxParameterBaseIndex(), in the order of effect tabs 1 to 5. Reordering either the
// names or the tabs alone would light the wrong tab.
const char* const effectNames[] = { "ZAL Phaser", "ZAL Chorus", "ZAL Delay1", "ZAL Delay2", "ZAL Reverb" };

// Gives null when no editor is open or the active one is of another type, so callers test the
// result. The processor itself must not be null.
ZalAudioProcessorEditor* activeProductEditor (ZalAudioProcessor* processor)
{
    return dynamic_cast<ZalAudioProcessorEditor*> (processor->getActiveEditor());
}

// The final true hands the page to the pane, which deletes it with its tab; that is why callers
// can pass a bare new.
void addTab (juce::TabbedComponent& pane, const juce::String& caption, juce::Component* page)
{
    pane.addTab (TRANS (caption), juce::Colour (tabColour), page, true);
}
} // namespace

// The flick listener is accepted but ignored: the base and the pages all get nullptr, so sections
// are not paged by flicking on this card.
MacCardComponent::MacCardComponent (ZalAudioProcessor* p, IphoneEditorBase::FlickListener*)
    : IphoneEditorBase (p, nullptr)
{
    using namespace zal::views;
    auto* pr = processor;
    const auto left = juce::Justification::centredLeft;
    const auto centred = juce::Justification::centred;

    // Sections: oscillators, filters and amplifier, envelopes in three columns.
    for (int i = 0; i < 4; ++i)
    {
        // Rows start at y 104, 256, 408 and 560. A page is 143 high, so 9 remain before the next
        // row, and the last page ends at 703, 9 above the panes at 712.
        sectionPages[(size_t) i] = std::make_unique<IphoneOscEditor> (pr, nullptr, i);
        sectionPages[(size_t) i]->setBounds (16, 104 + 152 * i, 568, 143);
    }
    sectionPages[4] = std::make_unique<IphoneFilterEditor> (pr, nullptr, 0);
    sectionPages[5] = std::make_unique<IphoneFilterEditor> (pr, nullptr, 1);
    sectionPages[6] = std::make_unique<IphoneFilter3Editor> (pr, nullptr);
    sectionPages[7] = std::make_unique<IphoneAmpEditor> (pr, nullptr);
    for (int i = 0; i < 4; ++i)
    {
        // Fills two columns in one pass: slots 4 to 7 were created just above and are only placed
        // here, while envelope i goes to slot 8 + i. Columns start at x 16, 592 and 1168, which
        // leaves 8 between pages 568 wide.
        sectionPages[(size_t) (4 + i)]->setBounds (592, 104 + 152 * i, 568, 143);
        sectionPages[(size_t) (8 + i)] = std::make_unique<IphoneEgEditor> (pr, nullptr, i);
        sectionPages[(size_t) (8 + i)]->setBounds (1168, 104 + 152 * i, 568, 143);
    }
    // Creation order is the table's: oscillators, filters, amplifier, envelopes.
    for (auto& page : sectionPages)
        addAndMakeVisible (*page);

    effectsPane = std::make_unique<ZalFxTabbedComponent>();
    effectsPane->setTabBarDepth (30);
    // Tab positions matter: the exciter is tab 0 and has no bypass entry, and the five that follow
    // match effectNames one for one.
    addTab (*effectsPane, "EXCITER", new IphoneExciterEditor (pr, nullptr));
    addTab (*effectsPane, "PHASER", new IphonePhaserEditor (pr, nullptr));
    addTab (*effectsPane, "CHORUS", new IphoneChorusEditor (pr, nullptr));
    addTab (*effectsPane, "DELAY 1", new IphoneDelayEditor (pr, nullptr, 0));
    addTab (*effectsPane, "DELAY 2", new IphoneDelayEditor (pr, nullptr, 1));
    addTab (*effectsPane, "REVERB", new IphoneReverbEditor (pr, nullptr));
    effectsPane->setCurrentTabIndex (0);
    addAndMakeVisible (*effectsPane);
    effectsPane->setBounds (592, 712, 568, 173);

    productLabel = label (*this, "ZAL", 56.0f, left, { 16, 16, 96, 56 }, dim);
    productLabel->setName ("new label");

    lfoModPane = std::make_unique<juce::TabbedComponent> (juce::TabbedButtonBar::TabsAtBottom);
    lfoModPane->setTabBarDepth (30);
    addTab (*lfoModPane, "LFO", new IphoneLfoEditor (pr, nullptr));
    // Steps by two because a page shows a pair of slots: slot 0 gives "MOD 1-2" and slot 6 gives
    // "MOD 7-8". The page receives the zero-based first slot, the caption counts from one.
    for (int slot = 0; slot < 8; slot += 2)
        addTab (*lfoModPane, "MOD " + juce::String (slot + 1) + "-" + juce::String (slot + 2),
                new IphoneModEditor (pr, nullptr, slot));
    // Tab 0 is the LFO, so the pane opens on "MOD 1-2".
    lfoModPane->setCurrentTabIndex (1);
    addAndMakeVisible (*lfoModPane);
    lfoModPane->setBounds (1168, 712, 568, 173);

    eqLowKnob = createKnob (-18.0, 18.0, 0.1, 0xff005fff);
    eqLowKnob->setBounds (1352, 40, 56, 56);

    pitchRoutingPane = std::make_unique<juce::TabbedComponent> (juce::TabbedButtonBar::TabsAtBottom);
    pitchRoutingPane->setTabBarDepth (30);
    addTab (*pitchRoutingPane, "PITCH/GLIDE", new IphonePitchGlideEditor (pr, nullptr));
    addTab (*pitchRoutingPane, "ROUTING", new IphoneRoutingEditor (pr, nullptr));
    pitchRoutingPane->setCurrentTabIndex (0);
    addAndMakeVisible (*pitchRoutingPane);
    pitchRoutingPane->setBounds (16, 712, 568, 173);

    subtitle = label (*this, "AN INSTRUMENT FOR WIND CONTROLLERS", 15.0f, left, { 16, 74, 280, 24 }, dim);
    subtitle->setName ("new label");
    // Empty bounds here mean that resized() places the caption; the same goes for the other knob
    // captions and for the icon buttons below.
    eqLowCaption = label (*this, "EQ LOW", 15.0f, centred, {}, dim);
    eqHighKnob = createKnob (-18.0, 18.0, 0.1, 0xff005fff);
    eqHighKnob->setBounds (1444, 40, 56, 56);
    eqHighCaption = label (*this, "EQ HIGH", 15.0f, centred, {}, dim);
    tuneKnob = createKnob (-50.0, 50.0, 1.0, 0xff00ffff);
    tuneKnob->setBounds (1532, 40, 56, 56);
    tuneCaption = label (*this, "TUNE", 15.0f, centred, {}, dim);
    levelKnob = createKnob (0.0, 10.0, 0.1, 0xffff0000);
    levelKnob->setBounds (1624, 40, 56, 56);
    levelCaption = label (*this, "LEVEL", 15.0f, centred, {}, dim);

    keyboardComponent = std::make_unique<juce::MidiKeyboardComponent> (keyboardState,
                                                                      juce::MidiKeyboardComponent::horizontalKeyboard);
    // Clicking a key must not pull the keyboard focus away from, say, the program name while it is
    // being edited.
    keyboardComponent->setWantsKeyboardFocus (false);
    addAndMakeVisible (*keyboardComponent);
    // Fits exactly between the octave buttons: the lower one covers x 16 to 48, the keys 48 to
    // 792, the upper one 792 to 824.
    keyboardComponent->setBounds (48, 896, 744, 64);
    scope = std::make_unique<ZalScope>();
    addAndMakeVisible (*scope);
    scope->setBounds (832, 896, 456, 64);

    browseButton = textButton (*this, *this, "BROWSE", cardButtonColour, { 712, 24, 112, 40 });
    programName = label (*this, "(placeholder)", 30.0f, left, { 208, 24, 376, 40 }, dim);
    // Editable by single or double click; the last false keeps the typed text when the focus is
    // lost instead of discarding it.
    programName->setEditable (true, true, false);
    programName->addListener (this);
    programNumber = label (*this, "*001", 30.0f, juce::Justification::centredRight, { 136, 24, 72, 40 }, dim);
    version = label (*this, "ver. X.XX.X", 15.0f, left, { 304, 74, 96, 24 }, dim);
    previousProgram = textButton (*this, *this, "<", cardButtonColour, { 600, 24, 40, 40 });
    nextProgram = textButton (*this, *this, ">", cardButtonColour, { 648, 24, 40, 40 });

    using zal::art::Icon;
    const Icon settingsIcon = Icon::settings, exportIcon = Icon::exportProgram, importIcon = Icon::importProgram,
               writeIcon = Icon::write, infoIcon = Icon::info, uploadIcon = Icon::upload;
    settings = iconButton (*this, *this, &settingsIcon);
    exportButton = iconButton (*this, *this, &exportIcon);
    importButton = iconButton (*this, *this, &importIcon);
    write = iconButton (*this, *this, &writeIcon);
    info = iconButton (*this, *this, &infoIcon);

    breathCaption = label (*this, "BREATH", 10.0f, left, { 1296, 912, 64, 8 });
    breathLed = meter (*this, false, { 1352, 912, 152, 8 });
    glideCaption = label (*this, "GLIDE", 10.0f, left, { 1520, 912, 64, 8 });
    glideLed = meter (*this, false, { 1576, 912, 152, 8 });
    pitchBendCaption = label (*this, "PITCH B.", 10.0f, left, { 1520, 928, 64, 8 });
    pitchBendLed = meter (*this, true, { 1576, 928, 152, 8 });
    monitorCaption = label (*this, "MIDI MONITOR", 12.0f, centred, { 1296, 888, 432, 16 });
    vibratoCaption = label (*this, "VIBRATO", 10.0f, left, { 1296, 928, 64, 8 });
    vibratoLed = meter (*this, true, { 1352, 928, 152, 8 });
    octaveUp = textButton (*this, *this, ">", 0xff505050, { 792, 896, 32, 64 });
    octaveDown = textButton (*this, *this, "<", 0xff505050, { 16, 896, 32, 64 });
    // 15 is the sum of JUCE's four connected-edge flags (1, 2, 4, 8), so the buttons are drawn
    // with square corners, flush with the keyboard.
    for (auto* b : { octaveUp.get(), octaveDown.get() })
        b->setConnectedEdges (15);
    vibratoRawCaption = label (*this, "VIB.RAW", 10.0f, left, { 1296, 944, 64, 8 });
    vibratoRawLed = meter (*this, false, { 1352, 944, 152, 8 });
    upload = iconButton (*this, *this, &uploadIcon);
    breathResponseKnob = createKnob (0.0, 25.0, 0.1, 0xff00c000);
    breathResponseCaption = label (*this, "BREATH\nRESPONSE", 15.0f, centred, {}, dim);
    hostPath = label (*this, "(hostdesc)", 15.0f, left, { 400, 74, 480, 24 }, dim);
    hostPath->setText (juce::PluginHostType::getHostPath(), juce::dontSendNotification);

    // Inside a host the two file buttons are hidden, not left out, because resized() places them
    // without a null test.
    if (processor->wrapperType != juce::AudioProcessor::wrapperType_Standalone)
    {
        exportButton->setVisible (false);
        importButton->setVisible (false);
    }

    bindParameter (121, eqLowKnob.get());
    bindParameter (122, eqHighKnob.get());
    bindParameter (128, tuneKnob.get());
    bindParameter (129, levelKnob.get());
    bindParameter (144, breathResponseKnob.get());

    // Non-owning copies for the base, filled in before setUpControls() runs. A control replaced
    // later would have to be handed over again, and the destructor clears these before anything is
    // deleted.
    programNumberLabel = programNumber.get();
    programNameLabel = programName.get();
    prevProgramButton = previousProgram.get();
    nextProgramButton = nextProgram.get();
    keyboard = keyboardComponent.get();
    octaveUpButton = octaveUp.get();
    octaveDownButton = octaveDown.get();
    breathMeter = breathLed.get();
    vibratoMeter = vibratoLed.get();
    vibratoRawMeter = vibratoRawLed.get();
    glideMeter = glideLed.get();
    pitchBendMeter = pitchBendLed.get();
    visualiser = scope.get();
    versionLabel = version.get();
    uploadButton = upload.get();

    // A filler for the exciter tab, so that an entry's position equals its tab index: "ZAL Delay1"
    // lands in entry 3 and "DELAY 1" is tab 3. Loops over this array therefore start at 1.
    fxBypassParameterIndices.add (-1);
    for (auto* name : effectNames)
        fxBypassParameterIndices.add (processor->getFxParameterBaseIndex (name));
    // The parameter at an effect's base index is taken as its bypass. juce::Array returns null for
    // an index out of range, so an entry without a parameter is skipped.
    for (int i = 1; i < fxBypassParameterIndices.size(); ++i)
        if (auto* parameter = processor->getParameters()[fxBypassParameterIndices[i]])
            parameter->addListener (this);
    listeningToBypass = true;

    // Lit once and left so, since updateEffectIndicators() starts at tab 1.
    effectsPane->setTabIndicator (0, true);
    // The cast gives the braced list a single element type; the effects pane is a subclass and
    // would otherwise not match the other two pointers.
    for (auto* pane : { static_cast<juce::TabbedComponent*> (effectsPane.get()), lfoModPane.get(),
                        pitchRoutingPane.get() })
    {
        pane->setIndent (0);
        pane->setOutline (0);
    }

    // Triggers resized(), which touches captions, icons and the breath knob, so this has to follow
    // the creation of them all.
    setSize (cardWidth, cardHeight);
    setUpControls();
    // Every label was made click-through; the name stays editable by click.
    programName->setInterceptsMouseClicks (true, true);
    showLoadingScreenWhileLoading();
}

MacCardComponent::~MacCardComponent()
{
    // The audio tap and host threads first: the scope and the indicators
    // must not be reached while they go.
    processor->removeListener (this);
    // Listeners go before cancelPendingUpdate() below. In the other order a late parameter
    // callback could post a fresh update to an object that is being destroyed.
    detachFromParameters();
    if (listeningToBypass)
        for (int i = 1; i < fxBypassParameterIndices.size(); ++i)
            if (auto* parameter = processor->getParameters()[fxBypassParameterIndices[i]])
                parameter->removeListener (this);
    listeningToBypass = false;
    cancelPendingUpdate();
    stopTimer();

    // The base must not reach the controls while they go.
    programNumberLabel = nullptr;
    programNameLabel = nullptr;
    prevProgramButton = nextProgramButton = uploadButton = nullptr;
    octaveUpButton = octaveDownButton = nullptr;
    keyboard = nullptr;
    breathMeter = vibratoMeter = vibratoRawMeter = glideMeter = pitchBendMeter = nullptr;
    visualiser = nullptr;
    versionLabel = nullptr;

    // Deleting a child makes JUCE call childrenChanged() on this object, still with the override
    // below. unique_ptr::reset() clears the pointer before it deletes, so that override finds a
    // null scope while the scope itself goes.
    for (auto& page : sectionPages)
        page.reset();
    effectsPane.reset();
    productLabel.reset();
    lfoModPane.reset();
    eqLowKnob.reset();
    pitchRoutingPane.reset();
    subtitle.reset();
    eqLowCaption.reset();
    eqHighKnob.reset();
    eqHighCaption.reset();
    tuneKnob.reset();
    tuneCaption.reset();
    levelKnob.reset();
    levelCaption.reset();
    keyboardComponent.reset();
    scope.reset();
    browseButton.reset();
    programName.reset();
    programNumber.reset();
    version.reset();
    previousProgram.reset();
    nextProgram.reset();
    settings.reset();
    exportButton.reset();
    importButton.reset();
    write.reset();
    info.reset();
    breathCaption.reset();
    breathLed.reset();
    glideCaption.reset();
    glideLed.reset();
    pitchBendCaption.reset();
    pitchBendLed.reset();
    monitorCaption.reset();
    vibratoCaption.reset();
    vibratoLed.reset();
    octaveUp.reset();
    octaveDown.reset();
    vibratoRawCaption.reset();
    vibratoRawLed.reset();
    upload.reset();
    breathResponseKnob.reset();
    breathResponseCaption.reset();
    hostPath.reset();
}

//==============================================================================
void MacCardComponent::resized()
{
    // Offsets count from the centre, 876 on the 1752-wide card. The knobs placed in the
    // constructor do not move, so captions and knobs line up at that width only.
    const int w = getWidth();
    // One caption stands for all the controls here: a call that comes before it exists does
    // nothing.
    if (eqLowCaption == nullptr)
        return;
    // 876 + 468 = 1344, and with a width of 72 the middle is 1380, the same as that of the knob at
    // 1352 with width 56.
    eqLowCaption->setBounds (w / 2 + 468, 8, 72, 24);
    eqHighCaption->setBounds (w / 2 + 556, 8, 80, 24);
    tuneCaption->setBounds (w / 2 + 644, 8, 80, 24);
    levelCaption->setBounds (w / 2 + 740, 8, 72, 24);
    // The six icons form a row with a step of 56: info at 848, import 904, export 960, write 1016,
    // upload 1072 and settings 1128.
    settings->setBounds (w / 2 + 252, 24, 40, 40);
    exportButton->setBounds (w / 2 + 84, 24, 40, 40);
    importButton->setBounds (w / 2 + 28, 24, 40, 40);
    write->setBounds (w / 2 + 140, 24, 40, 40);
    info->setBounds (w / 2 - 28, 24, 40, 40);
    upload->setBounds (w / 2 + 196, 24, 40, 40);
    breathResponseKnob->setBounds (w / 2 + 388, 40, 56, 56);
    breathResponseCaption->setBounds (w / 2 + 372, 0, 88, 40);
    MainComponentBase::resized();
}

void MacCardComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff242424));
    // Frames the program number and name together: the labels cover x 136 to 584, the frame 130 to
    // 588.
    const juce::Rectangle<float> display (130.0f, 24.0f, 458.0f, 40.0f);
    g.setColour (juce::Colour (0xff000000));
    g.fillRoundedRectangle (display, 5.0f);
    g.setColour (juce::Colour (0xffc0c0c0));
    g.drawRoundedRectangle (display, 5.0f, 2.0f);
    g.setColour (juce::Colour (0xff000000));
    // Dark beds for the five meters, repeating the bounds given to them in the constructor; move
    // one and the other must follow.
    for (auto r : { juce::Rectangle<int> (1352, 912, 152, 8), { 1352, 928, 152, 8 }, { 1352, 944, 152, 8 },
                    { 1576, 912, 152, 8 }, { 1576, 928, 152, 8 } })
        g.fillRect (r);
}

//==============================================================================
void MacCardComponent::buttonClicked (juce::Button* button)
{
    // Null without a matching open editor, in which case the buttons that open a panel do nothing.
    // Export and import do not depend on it.
    auto* editor = activeProductEditor (processor);
    if (button == browseButton.get())
    {
        if (editor != nullptr)
            editor->showProgramList (true, false);
    }
    else if (button == settings.get())
    {
        if (editor != nullptr)
            editor->showSettings (true);
    }
    else if (button == exportButton.get())
        saveProgramToFile();
    else if (button == importButton.get())
        processor->browseForProgramFile();
    else if (button == write.get())
    {
        // Opens the same list as BROWSE, but with the second argument true.
        if (editor != nullptr)
            editor->showProgramList (true, true);
    }
    else if (button == info.get())
    {
        if (editor != nullptr)
            editor->showInfo (true);
    }
    else
        IphoneEditorBase::buttonClicked (button);
}

// A host may call this from a thread other than the message thread, so no component is touched
// here; handleAsyncUpdate() does that later. The base sees the change first, whichever parameter
// it is.
void MacCardComponent::parameterValueChanged (int parameterIndex, float newValue)
{
    IphoneEditorBase::parameterValueChanged (parameterIndex, newValue);
    for (int i = 1; i < fxBypassParameterIndices.size(); ++i)
        if (fxBypassParameterIndices[i] == parameterIndex)
        {
            bypassDirty.store (true);
            triggerAsyncUpdate();
        }
}

// The arguments are ignored because the update recomputes tabs 1 to 5 from the current state.
void MacCardComponent::fxBypassChanged (int, bool)
{
    // May come from any thread: the update does the work.
    bypassDirty.store (true);
    triggerAsyncUpdate();
}

// Runs on the message thread, and several triggers may merge into one call. The base shares this
// updater, so the flag tells whether the tabs need work. It is cleared before the work: a change
// that arrives meanwhile sets it again and posts another update.
void MacCardComponent::handleAsyncUpdate()
{
    IphoneEditorBase::handleAsyncUpdate();
    if (bypassDirty.exchange (false))
        updateEffectIndicators();
}

// Tabs without a bypass entry, the exciter at 0 or an index past the end, count as active; a
// missing parameter counts as inactive.
bool MacCardComponent::isEffectActive (int tabIndex) const
{
    if (tabIndex <= 0 || tabIndex >= fxBypassParameterIndices.size())
        return true;
    const int index = fxBypassParameterIndices[tabIndex];
    auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (processor->getParameters()[index]);
    if (parameter == nullptr)
        return false;
    const auto& range = parameter->getNormalisableRange();
    // Turns the normalised value into a legal plain one before the test. On a range of 0 to 1 in
    // steps of 1, 0.4 snaps to 0 and the effect is active, while 0.5 snaps to 1 and it is not.
    const float plain = range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, parameter->getValue())));
    // Both switches must be off. The processor counts effects from 0, so tab 1, the phaser, asks
    // for effect 0.
    return plain < 0.5f && ! processor->getFxBypass (tabIndex - 1);
}

void MacCardComponent::updateEffectIndicators()
{
    if (effectsPane == nullptr)
        return;
    // Bounded by both counts, so that neither a missing tab nor a missing entry is reached.
    for (int i = 1; i < fxBypassParameterIndices.size() && i < effectsPane->getNumTabs(); ++i)
        effectsPane->setTabIndicator (i, isEffectActive (i));
}

// The first call makes the count 1 and is dropped, the second makes it 2 and reaches the base, and
// so on in turn.
void MacCardComponent::timerCallback()
{
    // Meters at 25 per second: enough for the eye, and half the repaints.
    if ((++meterTick & 1) == 0)
        MainComponentBase::timerCallback();
}

// The base gets every block, but this card's scope is fed only while the live view is closed. The
// destructor removes the processor listener before the scope is deleted.
void MacCardComponent::audioBlockProcessed (const juce::AudioBuffer<float>& buffer)
{
    MainComponentBase::audioBlockProcessed (buffer);
    if (! isLiveViewOpen())
        if (auto* s = scope.get())
            s->noteBlock (buffer);
}

// Also runs while the constructor adds its first children, before there is a scope, hence the null
// test.
void MacCardComponent::childrenChanged()
{
    // A closed overlay may have cleared the scope under it.
    if (scope != nullptr)
        scope->refreshOnce();
}
