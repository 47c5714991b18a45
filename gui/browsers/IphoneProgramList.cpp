/*
 * Hosts the two browser pages in tabs above a playable keyboard that can slide out of view. The
 * constructor builds the pages, stores the compare snapshot and loads the bank, so the pages can
 * preview programs and still revert. Keys pressed on the keyboard go through keyboardState to
 * handleNoteOn and handleNoteOff, which send MIDI to the processor together with breath. The
 * keyboard button flips keyboardShown and then calls updateLayout, which fits the tabs to the
 * height that is left.
 */
#include "gui/browsers/IphoneProgramList.h"

#include "engine/ZalCore.h"
#include "gui/browsers/IphoneCommunityListComponent.h"
#include "gui/browsers/IphonePresetListComponent.h"
#include "gui/browsers/ProgramBrowsing.h"
#include "gui/editor/GuiArtwork.h"

using namespace zal::browsing;

namespace
{
constexpr int animationMs = 150;

// Returns at once while the component is still on its way, so code that runs next must not count
// on the new bounds.
void animate (juce::Component& component, juce::Rectangle<int> bounds)
{
    juce::Desktop::getInstance().getAnimator().animateComponent (&component, bounds, 1.0f, animationMs, false, 1.0, 1.0);
}
} // namespace

void IphoneProgramList::MyTab::currentTabChanged (int newIndex, const juce::String&)
{
    // The true also finds focus held by a child of the page, such as a search field.
    if (auto* page = getTabContentComponent (newIndex))
        if (page->hasKeyboardFocus (true))
            page->giveAwayKeyboardFocus();
}

IphoneProgramList::IphoneProgramList (ZalAudioProcessor* processorToUse) : processor (processorToUse)
{
    tabs = std::make_unique<MyTab>();
    addAndMakeVisible (*tabs);
    const juce::Colour tabColour (0xffd3d3d3);
    // The true hands the page to the tabs, which delete it.
    tabs->addTab (TRANS ("Presets"), tabColour, new IphonePresetListComponent (processor), true);
    tabs->addTab (TRANS ("Community"), tabColour, new IphoneCommunityListComponent (processor), true);
    tabs->setCurrentTabIndex (0);
    tabs->setBounds (0, 0, 568, 320);

    keyboardButton = std::make_unique<juce::ImageButton>();
    using zal::art::Icon;
    using zal::art::IconState;
    keyboardButton->setImages (false, true, true,
                               zal::art::icon (Icon::keyboard, IconState::normal), 1.0f, {},
                               zal::art::icon (Icon::keyboard, IconState::over), 1.0f, {},
                               zal::art::icon (Icon::keyboard, IconState::pressed), 1.0f, {});
    keyboardButton->addListener (this);
    addAndMakeVisible (*keyboardButton);

    keyboard = std::make_unique<juce::MidiKeyboardComponent> (keyboardState, juce::MidiKeyboardComponent::horizontalKeyboard);
    addAndMakeVisible (*keyboard);

    octaveUpButton = std::make_unique<juce::TextButton> (TRANS (">"));
    octaveDownButton = std::make_unique<juce::TextButton> (TRANS ("<"));
    for (auto* button : { octaveUpButton.get(), octaveDownButton.get() })
    {
        button->setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight
                                   | juce::Button::ConnectedOnTop | juce::Button::ConnectedOnBottom);
        button->addListener (this);
        button->setColour (juce::TextButton::buttonColourId, juce::Colour (0xff505050));
        addAndMakeVisible (*button);
    }

    // Stored before the user can preview anything, so a revert has a state to go back to.
    processor->storeCompareSnapshot();
    processor->loadProgramBank (false);
    // The page was built before the bank was loaded, so its table has to count the rows again.
    if (auto* presets = dynamic_cast<IphonePresetListComponent*> (tabs->getTabContentComponent (0)))
        presets->getTable().updateContent();

    tabs->setIndent (0);
    tabs->setOutline (0);
    tabs->setTabBarDepth (24);

    setSize (568, 320);

    // Notes 48 to 72 are two octaves and the closing C, which makes 15 white keys. At the 510
    // pixels set by resized() each one is 34 wide, so setSize has to come first.
    keyboard->setAvailableRange (48, 72);
    if (keyboard->getWidth() >= 1)
        keyboard->setKeyWidth ((float) keyboard->getWidth() / 15.0f);

    keyboardState.addListener (this);
    keyboardShown = true;
    updateLayout();
}

IphoneProgramList::~IphoneProgramList()
{
    // Notes still held on this keyboard would sound on after it is gone.
    for (int channel = 1; channel <= 16; ++channel)
        keyboardState.allNotesOff (channel);
    // Removed only after the loop above, whose note-offs reach the processor through
    // handleNoteOff.
    keyboardState.removeListener (this);

    // Gone without a commit or a revert (the editor closed): back to the snapshot.
    revertSnapshot (*processor);

    tabs.reset();
    keyboardButton.reset();
    keyboard.reset();
    octaveUpButton.reset();
    octaveDownButton.reset();
}

void IphoneProgramList::buttonClicked (juce::Button* button)
{
    if (button == keyboardButton.get())
    {
        toggleKeyboard();
        updateLayout();
    }
    else if (button == octaveUpButton.get())
    {
        // The range moves by 12 and stays 24 wide. From 96 to 120 the next end would be 132, above
        // the last MIDI note 127, so the press does nothing.
        const int hi = keyboard->getRangeEnd() + 12;
        if (hi < 128)
            keyboard->setAvailableRange (hi - 24, hi);
    }
    else if (button == octaveDownButton.get())
    {
        // The lowest range is 0 to 24; one more octave down would start at -12.
        const int lo = keyboard->getRangeStart() - 12;
        if (lo >= 0)
            keyboard->setAvailableRange (lo, lo + 24);
    }
}

void IphoneProgramList::handleNoteOn (juce::MidiKeyboardState*, int channel, int note, float velocity)
{
    const int c = channel & 15;
    const int breath = processor->getEngine().breathController;
    // Breath goes first, so the note starts with it already up. The controller number is read for
    // each note, so a changed setting applies from the next one.
    processor->handleMidiMessage (0xB0 | c, breath, 100, 0);
    // Velocity 0.0 to 1.0 becomes 0 to 127, cut down to a whole number: 0.5 gives 63.
    processor->handleMidiMessage (0x90 | c, note, (int) (velocity * 127.0f), 0);
}

void IphoneProgramList::handleNoteOff (juce::MidiKeyboardState*, int channel, int note, float velocity)
{
    const int c = channel & 15;
    const int breath = processor->getEngine().breathController;
    // The note is released before the breath drops to 0, the reverse of the order in handleNoteOn.
    processor->handleMidiMessage (0x80 | c, note, (int) (velocity * 127.0f), 0);
    processor->handleMidiMessage (0xB0 | c, breath, 0, 0);
}

void IphoneProgramList::toggleKeyboard()
{
    const int kw = keyboard->getWidth(), kh = keyboard->getHeight();
    const int bw = octaveUpButton->getWidth(), bh = octaveUpButton->getHeight();
    const int w = getWidth(), h = getHeight();
    // Only positions change here. The sizes stay, so updateLayout and the next toggle can read
    // them even in the middle of a slide. The keyboard sinks below the bottom edge while the
    // octave buttons leave through the corners.
    if (keyboardShown)
    {
        animate (*keyboard, { (w - kw) / 2, h, kw, kh });
        animate (*octaveUpButton, { w, h, bw, bh });
        animate (*octaveDownButton, { -bw, h, bw, bh });
        keyboardShown = false;
    }
    else
    {
        keyboard->setVisible (true);
        animate (*keyboard, { (w - kw) / 2, h - kh, kw, kh });
        octaveUpButton->setVisible (true);
        animate (*octaveUpButton, { w - bw, h - kh, bw, bh });
        octaveDownButton->setVisible (true);
        animate (*octaveDownButton, { 0, h - kh, bw, bh });
        keyboardShown = true;
    }
}

// Reads keyboardShown, so it has to run after toggleKeyboard. In a height of 320 the 64-pixel
// keyboard leaves 256 for the tabs and, under the 24-pixel tab bar, 232 for a page; without the
// keyboard these are 320 and 296. Each page is resized, not just the one on show.
void IphoneProgramList::updateLayout()
{
    const int kh = keyboardShown ? keyboard->getHeight() : 0;
    animate (*tabs, { 0, 0, getWidth(), getHeight() - kh });
    const int depth = tabs->getTabBarDepth();
    for (int i = 0; i < tabs->getNumTabs(); ++i)
        if (auto* page = tabs->getTabContentComponent (i))
            animate (*page, { 0, depth, getWidth(), getHeight() - kh - depth });
}

void IphoneProgramList::paint (juce::Graphics& g)
{
    g.fillAll (listBackground);
}

void IphoneProgramList::resized()
{
    // 32 is the tab bar's 24 plus the 8 pixels above the pages' own buttons, so this button lines
    // up with them. Both pages keep their controls clear of it on the left.
    keyboardButton->setBounds (getWidth() - 560, 32, 24, 24);
    // In a width of 568 the keyboard leaves 29 pixels on each side, which the octave buttons fill.
    keyboard->setBounds (getWidth() / 2 - 255, getHeight() - 64, 510, 64);
    octaveUpButton->setBounds (getWidth() - 29, getHeight() - 64, 29, 64);
    octaveDownButton->setBounds (0, getHeight() - 64, 29, 64);
}
