/*
 * Builds the desktop browser around its tabs and looks after two things the pages share: the
 * compare snapshot and the keyboard focus. Select mode takes the snapshot first, then builds the
 * pages and reloads the bank; the destructor reverts to it, unless a commit has dropped it before.
 * Focus follows the browser's place among its siblings: when it comes to the front again, or the
 * tab changes while it is there, the shown table takes the keys.
 */
#include "gui/browsers/MacProgramListComponent.h"
#include "gui/editor/ZalLookAndFeel.h"

#include "gui/browsers/MacCommunityListComponent.h"
#include "gui/browsers/MacPresetListComponent.h"
#include "gui/browsers/MacUserPresetListComponent.h"
#include "gui/browsers/ProgramBrowsing.h"

using namespace zal::browsing;

MacProgramListComponent::MacProgramListComponent (ZalAudioProcessor* processorToUse, bool writeModeToUse)
    : processor (processorToUse), writeMode (writeModeToUse)
{
    // Write mode takes no snapshot, because the current sound is the one to be stored.
    if (! writeMode)
        processor->storeCompareSnapshot();

    tabs = std::make_unique<juce::TabbedComponent> (juce::TabbedButtonBar::TabsAtTop);
    addAndMakeVisible (*tabs);
    tabs->setTabBarDepth (48);

    const juce::Colour tabColour (0xffd3d3d3);
    // The last argument makes the TabbedComponent delete the page, so the bare new needs no owner
    // here.
    tabs->addTab (TRANS ("Preset"), tabColour, new MacPresetListComponent (processor, writeMode), true);
    if (! writeMode)
    {
        tabs->addTab (TRANS ("Folder"), tabColour, new MacUserPresetListComponent (processor), true);
        // Write mode stores the sound the user came with; a community patch
        // previewed there would replace it, so the tab is only for browsing.
        tabs->addTab (TRANS ("Community"), tabColour, new MacCommunityListComponent (processor), true);
    }
    tabs->setCurrentTabIndex (0);
    tabs->getTabbedButtonBar().addChangeListener (this);

    closeButton = std::make_unique<juce::TextButton> (TRANS ("X"));
    closeButton->addListener (this);
    closeButton->setColour (juce::TextButton::buttonColourId, juce::Colour (0xff5c71a4));
    addAndMakeVisible (*closeButton);

    caption = std::make_unique<juce::Label>();
    caption->setFont (ZalLookAndFeel::font (25.0f));
    caption->setJustificationType (juce::Justification::centredLeft);
    caption->setEditable (false, false, false);
    addAndMakeVisible (*caption);

    overwriteButton = std::make_unique<juce::TextButton> (TRANS ("Overwrite"));
    overwriteButton->addListener (this);
    overwriteButton->setColour (juce::TextButton::buttonColourId, juce::Colour (0xff950101));
    // Added hidden; write mode shows it further down.
    addChildComponent (*overwriteButton);

    if (writeMode)
    {
        caption->setText ("Write a program", juce::dontSendNotification);
        overwriteButton->setVisible (true);
    }
    else
    {
        // After the snapshot: the snapshot is the sound from before any reload.
        processor->loadProgramBank (false);
        caption->setText ("Select a program", juce::dontSendNotification);
        // The table was built before the reload, so it has to count its rows again.
        if (auto* list = getPresetList())
            list->getTable().updateContent();
    }

    setSize (1752, 888);
}

MacProgramListComponent::~MacProgramListComponent()
{
    // The SafePointer is null if the parent went first; then there is nothing to unregister from.
    if (watchedParent != nullptr)
        watchedParent->removeComponentListener (this);
    // Has to come before tabs.reset(), since the button bar belongs to the tabs.
    tabs->getTabbedButtonBar().removeChangeListener (this);
    revertSnapshot (*processor);
    tabs.reset();
    closeButton.reset();
    caption.reset();
    overwriteButton.reset();
}

void MacProgramListComponent::focusTable()
{
    // The page classes are told apart by casts, of which at most one matches. With no match the
    // focus stays where it is.
    juce::Component* table = nullptr;
    auto* page = tabs->getCurrentContentComponent();
    if (auto* bank = dynamic_cast<MacPresetListComponent*> (page))
        table = &bank->getTable();
    else if (auto* folder = dynamic_cast<MacUserPresetListComponent*> (page))
        table = &folder->getTable();
    else if (auto* community = dynamic_cast<MacCommunityListComponent*> (page))
        table = &community->getTable();
    // JUCE expects a component to be on screen when it grabs the focus.
    if (table != nullptr && table->isShowing())
        table->grabKeyboardFocus();
}

bool MacProgramListComponent::isFrontmost() const
{
    auto* parent = getParentComponent();
    // The last child is drawn on top, so being last means that no sibling covers the browser.
    return parent != nullptr && parent->getChildren().getLast() == this;
}

void MacProgramListComponent::parentHierarchyChanged()
{
    // This callback also comes when a more distant ancestor changes, so the listener moves just
    // when the direct parent is a new one.
    if (watchedParent.getComponent() != getParentComponent())
    {
        if (watchedParent != nullptr)
            watchedParent->removeComponentListener (this);
        watchedParent = getParentComponent();
        if (watchedParent != nullptr)
            watchedParent->addComponentListener (this);
        // Counting as covered at first makes the first appearance look like an uncovering, which
        // takes the focus once.
        covered = true;
    }
    // Opened over a view: the table takes the keys from the start.
    if (covered && isFrontmost() && isShowing())
    {
        // Cleared first, so later hierarchy changes do not pull the focus again.
        covered = false;
        focusTable();
    }
}

void MacProgramListComponent::componentChildrenChanged (juce::Component&)
{
    // An alert added in front makes covered true. When it goes, the browser is last again, the
    // table gets the focus and covered turns false. Without the flag, a sibling changing behind
    // the browser would also pull the focus.
    const bool frontmost = isFrontmost();
    if (covered && frontmost && isShowing())
        focusTable();
    covered = ! frontmost;
}

void MacProgramListComponent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // While an alert lies in front, the keys stay with it.
    if (isFrontmost())
        focusTable();
}

MacPresetListComponent* MacProgramListComponent::getPresetList()
{
    // Tab 0 is the bank in both modes, as the constructor adds it first.
    return dynamic_cast<MacPresetListComponent*> (tabs->getTabContentComponent (0));
}

void MacProgramListComponent::buttonClicked (juce::Button* button)
{
    if (button == closeButton.get())
    {
        closeBrowserSoon (*processor, *this);
    }
    else if (button == overwriteButton.get())
    {
        auto* list = getPresetList();
        // With no row selected there is no slot to ask about, so the click does nothing.
        if (list == nullptr || list->getTable().getNumSelectedRows() == 0)
            return;
        juce::Component::SafePointer<juce::Component> self (this);
        // The table allows one selected row in write mode, so the first selected row is the slot.
        askOverwrite (*processor, *this, list->getTable().getSelectedRow (0), "\n\n",
                      [self, p = processor]
                      {
                          if (self != nullptr)
                              closeBrowserSoon (*p, *self);
                      });
    }
}

void MacProgramListComponent::paint (juce::Graphics& g)
{
    g.fillAll (listBackground);
}

void MacProgramListComponent::resized()
{
    tabs->setBounds (0, 48, getWidth(), getHeight() - 48);
    closeButton->setBounds (getWidth() - 1744, 8, 32, 32);
    // At the constructor's width of 1752 the caption runs from 48 to 1576 and the overwrite button
    // starts at 1584, which leaves a gap of 8.
    caption->setBounds (48, 8, getWidth() - 224, 32);
    overwriteButton->setBounds (getWidth() - 168, 8, 120, 32);
}
