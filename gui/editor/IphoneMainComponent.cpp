/*
 * Builds the compact main view: section tabs on top, a program line below them, and a lower area
 * with the scope, the meters and a keyboard that starts hidden. The unique_ptr members own the
 * controls, and the base class works on them through raw pointers set in the constructor, so these
 * must be in place before setUpControls() and cleared before the controls are deleted. Export and
 * import clicks are handled here and other clicks go to the base. Timer ticks and audio blocks
 * also reach the base, with checks here that spare work while the view is hidden or the live view
 * covers it.
 */
#include "gui/editor/IphoneMainComponent.h"

#include "gui/browsers/IphoneMiniProgramList.h"
#include "gui/editor/ViewControls.h"
#include "gui/editor/ZalScope.h"
#include "gui/sections/IphoneAmpEditorFrame.h"
#include "gui/sections/IphoneEgLfoEditorFrame.h"
#include "gui/sections/IphoneFilterEditorFrame.h"
#include "gui/sections/IphoneFxEditorFrame.h"
#include "gui/sections/IphoneMasterEditorFrame.h"
#include "gui/sections/IphoneModEditorFrame.h"
#include "gui/sections/IphoneOscEditorFrame.h"

namespace
{
// White at about half opacity (alpha 0x80 of 0xff), used for the size and version texts.
constexpr juce::uint32 faint = 0x80ffffff;
constexpr juce::uint32 grey = 0xff505050;
} // namespace

IphoneMainComponent::IphoneMainComponent (ZalAudioProcessor* p) : MainComponentBase (p)
{
    using namespace zal::views;
    using zal::art::Icon;
    const auto left = juce::Justification::centredLeft;

    // Created first and added straight away: each later child added calls childrenChanged(), which
    // uses the scope once it exists.
    scope = std::make_unique<ZalScope>();
    addAndMakeVisible (*scope);
    pitchBendCaption = label (*this, "PITCH B.", 10.0f, left, { 352, 296, 56, 24 });
    pitchBendLed = meter (*this, true, { 400, 304, 152, 8 });
    glideCaption = label (*this, "GLIDE", 10.0f, left, { 352, 280, 56, 24 });
    glideLed = meter (*this, false, { 400, 288, 152, 8 });
    vibratoRawCaption = label (*this, "VIB.RAW", 10.0f, left, { 352, 264, 56, 24 });
    vibratoRawLed = meter (*this, false, { 400, 272, 152, 8 });
    vibratoCaption = label (*this, "VIBRATO", 10.0f, left, { 352, 248, 56, 24 });
    vibratoLed = meter (*this, true, { 400, 256, 152, 8 });
    breathLed = meter (*this, false, { 400, 240, 152, 8 });
    breathCaption = label (*this, "BREATH", 10.0f, left, { 352, 232, 56, 24 });
    monitorCaption = label (*this, "MIDI MONITOR", 12.0f, juce::Justification::centred, { 400, 216, 152, 24 });
    programName = label (*this, "PROGRAM NAME", 17.0f, left, { 152, 184, 208, 24 });
    // Editing starts on a single or a double click. The last argument, false, keeps the typed text
    // when the label loses focus instead of discarding it.
    programName->setEditable (true, true, false);
    programName->addListener (this);

    sectionTabs = std::make_unique<juce::TabbedComponent> (juce::TabbedButtonBar::TabsAtBottom);
    sectionTabs->setTabBarDepth (29);
    const juce::Colour tabColour (0xffd3d3d3);
    // The final true gives the page to the tab component, which deletes it when the tab is removed
    // or the tabs are destroyed. The tab order matters: the index calls below count from this one
    // as 0.
    sectionTabs->addTab (TRANS ("LIST"), tabColour, new IphoneMiniProgramList (processor), true);
    sectionTabs->addTab (TRANS ("OSC"), tabColour, new IphoneOscEditorFrame (processor), true);
    sectionTabs->addTab (TRANS ("FLT"), tabColour, new IphoneFilterEditorFrame (processor), true);
    sectionTabs->addTab (TRANS ("AMP"), tabColour, new IphoneAmpEditorFrame (processor), true);
    sectionTabs->addTab (TRANS ("EG/LFO"), tabColour, new IphoneEgLfoEditorFrame (processor), true);
    sectionTabs->addTab (TRANS ("MOD"), tabColour, new IphoneModEditorFrame (processor), true);
    sectionTabs->addTab (TRANS ("FX"), tabColour, new IphoneFxEditorFrame (processor), true);
    sectionTabs->addTab (TRANS ("MASTER"), tabColour, new IphoneMasterEditorFrame (processor), true);
    addAndMakeVisible (*sectionTabs);
    // Opens on OSC, which is at index 1 while LIST is at 0.
    sectionTabs->setCurrentTabIndex (1);

    sizeLabel = label (*this, "label text", 12.0f, left, { 0, 0, 88, 16 }, faint);
    // iconButton takes a pointer to the icon, so each value needs a named variable whose address
    // can be passed; nullptr is passed for a button without an icon.
    const Icon settingsIcon = Icon::settings, keyboardIcon = Icon::keyboard, exportIcon = Icon::exportProgram,
               importIcon = Icon::importProgram, writeIcon = Icon::write, infoIcon = Icon::info,
               uploadIcon = Icon::upload;
    settings = iconButton (*this, *this, &settingsIcon);
    keyboardToggle = iconButton (*this, *this, &keyboardIcon);
    exportButton = iconButton (*this, *this, &exportIcon);
    importButton = iconButton (*this, *this, &importIcon);
    previousProgram = textButton (*this, *this, "<", grey, { 8, 184, 40, 24 });
    nextProgram = textButton (*this, *this, ">", grey, { 56, 184, 40, 24 });
    write = iconButton (*this, *this, &writeIcon);
    programNumber = label (*this, "001", 17.0f, juce::Justification::centredRight, { 104, 184, 48, 24 });
    version = label (*this, "(placeholder)", 12.0f, left, { 0, 304, 240, 16 }, faint);
    info = iconButton (*this, *this, &infoIcon);
    keyboardComponent = std::make_unique<juce::MidiKeyboardComponent> (keyboardState,
                                                                      juce::MidiKeyboardComponent::horizontalKeyboard);
    // Keeps the on-screen keys from taking keyboard focus, and with it the key presses meant for
    // other controls.
    keyboardComponent->setWantsKeyboardFocus (false);
    addAndMakeVisible (*keyboardComponent);
    octaveUp = textButton (*this, *this, ">", grey);
    octaveDown = textButton (*this, *this, "<", grey, { 0, 216, 29, 64 });
    for (auto* b : { octaveUp.get(), octaveDown.get() })
        b->setConnectedEdges (15);
    // Has the same bounds as the program number, x 104 to 152, and so leaves the name beside it,
    // from 152 on, free for click-to-edit.
    programListButton = iconButton (*this, *this, nullptr, { 104, 184, 48, 24 });
    liveViewToggle = textButton (*this, *this, "LIVE VIEW", grey, { 8, 280, 72, 24 });
    upload = iconButton (*this, *this, &uploadIcon);

    // The base finds the controls through these non-owning pointers. Export and import have none
    // because buttonClicked() here compares with their owners directly.
    programNumberLabel = programNumber.get();
    programNameLabel = programName.get();
    listButton = programListButton.get();
    prevProgramButton = previousProgram.get();
    nextProgramButton = nextProgram.get();
    infoButton = info.get();
    settingsButton = settings.get();
    writeButton = write.get();
    uploadButton = upload.get();
    keyboardButton = keyboardToggle.get();
    breathMeter = breathLed.get();
    vibratoMeter = vibratoLed.get();
    vibratoRawMeter = vibratoRawLed.get();
    glideMeter = glideLed.get();
    pitchBendMeter = pitchBendLed.get();
    keyboard = keyboardComponent.get();
    octaveUpButton = octaveUp.get();
    octaveDownButton = octaveDown.get();
    visualiser = scope.get();
    versionLabel = version.get();
    liveViewButton = liveViewToggle.get();

    // Exporting and importing program files is offered only in the standalone wrapper; the buttons
    // still exist elsewhere, so resized() can place them without a test.
    if (processor->wrapperType != juce::AudioProcessor::wrapperType_Standalone)
    {
        exportButton->setVisible (false);
        importButton->setVisible (false);
    }
    // The standalone program has its own program browser for this.
    if (processor->isStandaloneHolderPresent())
    {
        // Removing LIST deletes its page and moves the others down by one, so OSC goes from index
        // 1 to 0 and has to be selected again there.
        sectionTabs->removeTab (0);
        sectionTabs->setCurrentTabIndex (0);
    }

    // The keyboard and its octave buttons share the area from y = 216 with the scope, so they
    // start hidden.
    keyboardComponent->setVisible (false);
    octaveUp->setVisible (false);
    octaveDown->setVisible (false);

    // Calls resized() synchronously, which is why it comes after the last control is built and
    // before setUpControls().
    setSize (viewWidth, viewHeight);
    setUpControls();
    showLoadingScreenWhileLoading();
    // Removes the gap and the outline around the tab pages, so that a page gets the full area
    // beside the tab bar.
    sectionTabs->setIndent (0);
    sectionTabs->setOutline (0);
}

IphoneMainComponent::~IphoneMainComponent()
{
    // The audio tap first: the scope must not be reached while it goes.
    processor->removeListener (this);
    keyboardState.removeListener (this);
    stopTimer();
    cancelPendingUpdate();

    // The base must not keep pointers to controls that are deleted below. Each pointer the
    // constructor hands over has to be cleared in this block.
    programNumberLabel = programNameLabel = versionLabel = nullptr;
    listButton = prevProgramButton = nextProgramButton = infoButton = settingsButton = writeButton = nullptr;
    uploadButton = keyboardButton = octaveUpButton = octaveDownButton = liveViewButton = nullptr;
    breathMeter = vibratoMeter = vibratoRawMeter = glideMeter = pitchBendMeter = nullptr;
    keyboard = nullptr;
    visualiser = nullptr;

    // From here on childrenChanged() finds a null scope: deleting each further child still
    // triggers it, and its test makes those calls harmless.
    scope.reset();
    pitchBendCaption.reset();
    pitchBendLed.reset();
    glideCaption.reset();
    glideLed.reset();
    vibratoRawCaption.reset();
    vibratoRawLed.reset();
    vibratoCaption.reset();
    vibratoLed.reset();
    breathLed.reset();
    breathCaption.reset();
    monitorCaption.reset();
    programName.reset();
    // Deletes the section pages with it, since the tabs were added as owned.
    sectionTabs.reset();
    sizeLabel.reset();
    settings.reset();
    keyboardToggle.reset();
    exportButton.reset();
    importButton.reset();
    previousProgram.reset();
    nextProgram.reset();
    write.reset();
    programNumber.reset();
    version.reset();
    info.reset();
    keyboardComponent.reset();
    octaveUp.reset();
    octaveDown.reset();
    programListButton.reset();
    liveViewToggle.reset();
    upload.reset();
}

void IphoneMainComponent::resized()
{
    const int w = getWidth();
    // upload is the last control the constructor creates, so when it exists everything placed
    // below exists too.
    if (upload == nullptr)
        return;
    // Ends where the meter captions begin: at w = 568 the width is 352, and the captions start at
    // x = 352.
    scope->setBounds (0, 216, w - 216, 104);
    sectionTabs->setBounds (0, 0, w, 175);
    // The icon buttons are placed from the centre, so they move together when the width changes.
    // On the program line they stand 32 apart: at w = 568 info is at 376, import 408, export 440,
    // write 472, upload 504 and the keyboard toggle 536.
    settings->setBounds (w / 2 + 252, 8, 24, 24);
    keyboardToggle->setBounds (w / 2 + 252, 184, 24, 24);
    exportButton->setBounds (w / 2 + 156, 184, 24, 24);
    importButton->setBounds (w / 2 + 124, 184, 24, 24);
    write->setBounds (w / 2 + 188, 184, 24, 24);
    info->setBounds (w / 2 + 92, 184, 24, 24);
    // 510 wide around the centre: at w = 568 it spans 29 to 539, between the two octave buttons.
    keyboardComponent->setBounds (w / 2 - 255, 216, 510, 64);
    octaveUp->setBounds (w - 29, 216, 29, 64);
    upload->setBounds (w / 2 + 220, 184, 24, 24);
    sizeLabel->setText (juce::String (getWidth()) + " x " + juce::String (getHeight()), juce::dontSendNotification);
    MainComponentBase::resized();
}

void IphoneMainComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff000000));
    g.setColour (juce::Colour (0xff303030));
    // The band behind the program line: at a height of 320 it runs from y = 175, where the tabs
    // end, to 216, where the scope starts.
    g.fillRect (0, getHeight() - 145, getWidth(), 41);
}

void IphoneMainComponent::buttonClicked (juce::Button* button)
{
    if (button == exportButton.get())
        saveProgramToFile();
    else if (button == importButton.get())
        processor->browseForProgramFile();
    else
        MainComponentBase::buttonClicked (button);
}

void IphoneMainComponent::timerCallback()
{
    // Kept while the desktop layout shows: then nothing of it is on screen.
    if (! isShowing() && getLoadingScreen() == nullptr)
        return;
    // Meters at 25 per second: enough for the eye, and half the repaints.
    if ((++meterTick & 1) == 0)
        MainComponentBase::timerCallback();
}

void IphoneMainComponent::audioBlockProcessed (const juce::AudioBuffer<float>& buffer)
{
    MainComponentBase::audioBlockProcessed (buffer);
    // An open live view feeds a scope of its own, so this covered one gets no blocks meanwhile.
    if (! isLiveViewOpen())
        if (auto* s = scope.get())
            s->noteBlock (buffer);
}

// JUCE calls this whenever a child is added or removed, which includes the live view opening or
// closing over this one. The scope got no blocks while it was covered, so it is asked for one
// refresh.
void IphoneMainComponent::childrenChanged()
{
    if (scope != nullptr)
        scope->refreshOnce();
}
