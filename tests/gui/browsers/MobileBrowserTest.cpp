#include "BrowserTestSupport.h"

#include "gui/browsers/IphoneCommunityListComponent.h"
#include "gui/browsers/IphonePresetListComponent.h"
#include "gui/browsers/IphoneProgramList.h"

using namespace browsertest;

namespace
{
class MobileBrowser : public ::testing::Test
{
protected:
    void SetUp() override
    {
        resetPrograms (*processor);
        processor->setMobileEditor (true);
        editor = openEditor (*processor);
        processor->setCurrentProgram (10);
        before = soundOf (*processor);
    }

    void TearDown() override
    {
        if (editor != nullptr)
            editor->showProgramList (false, false);
        processor->setMobileEditor (false);
    }

    IphoneProgramList* open()
    {
        editor->showProgramList (true, false);
        return dynamic_cast<IphoneProgramList*> (editor->getProgramList());
    }

    IphonePresetListComponent& presets (IphoneProgramList& list)
    {
        return *dynamic_cast<IphonePresetListComponent*> (list.getTabs().getTabContentComponent (0));
    }

    bool closed() { return pumpUntil ([this] { return editor->getProgramList() == nullptr; }); }

    // The keyboard and the pages above it slide on the desktop animator, whose
    // frames follow the wall clock: wait for the slide to end, not for a fixed
    // while that a loaded machine can outlast mid-slide.
    static bool slideEnded (IphoneProgramList& list)
    {
        auto& animator = juce::Desktop::getInstance().getAnimator();
        return pumpUntil (
            [&]
            {
                for (auto* child : list.getChildren())
                    if (animator.isAnimating (child))
                        return false;
                for (int i = 0; i < list.getTabs().getNumTabs(); ++i)
                    if (animator.isAnimating (list.getTabs().getTabContentComponent (i)))
                        return false;
                return true;
            },
            10000);
    }

    std::unique_ptr<ZalAudioProcessor> processor = makeProcessor();
    std::unique_ptr<ZalAudioProcessorEditor> editor;
    SoundState before;
};
} // namespace

// Guards against moves past either end, a move landing one row off, the
// selection and preview not following the moved program, the move not being
// saved, and Cancel undoing the order (only the sound goes back).
TEST_F (MobileBrowser, MoveUpAndDown)
{
    auto* list = open();
    ASSERT_NE (list, nullptr);
    auto& page = presets (*list);
    EXPECT_EQ (page.getCurrentRow(), 10);
    // The current program is in view once the page has shrunk above the keyboard.
    ASSERT_TRUE (slideEnded (*list));
    EXPECT_EQ (page.getHeight(), 232);
    const auto row10 = page.getTable().getRowPosition (10, true);
    EXPECT_TRUE (row10.getY() >= 24 && row10.getBottom() <= page.getTable().getHeight()) << row10.toString();
    const auto name9 = processor->getProgramName (9), name10 = processor->getProgramName (10);

    page.buttonClicked (&page.getMoveUpButton());
    EXPECT_EQ (processor->getProgramName (9), name10);
    EXPECT_EQ (processor->getProgramName (10), name9);
    EXPECT_EQ (page.getCurrentRow(), 9);
    EXPECT_EQ (page.getTable().getSelectedRow (0), 9);
    EXPECT_EQ (playingName (*processor), name10);
    auto reread = juce::parseXML (processor->getProgramBankFile().getLocalFile());
    EXPECT_EQ (ZalAudioProcessor::getProgramField (*reread->getChildElement (9), "Name"), name10);

    page.buttonClicked (&page.getMoveDownButton());
    EXPECT_EQ (processor->getProgramName (10), name10);
    EXPECT_EQ (page.getCurrentRow(), 10);

    const auto order = [this]
    {
        juce::StringArray n;
        for (int i = 0; i < processor->getNumPrograms(); ++i)
            n.add (processor->getProgramName (i));
        return n;
    };
    for (auto [row, button] : { std::pair { 0, &page.getMoveUpButton() }, std::pair { 127, &page.getMoveDownButton() } })
    {
        page.getTable().selectRow (row);
        const auto was = order();
        page.buttonClicked (button);
        EXPECT_EQ (order(), was) << row;
        EXPECT_EQ (page.getCurrentRow(), row);
    }

    page.getTable().selectRow (50);
    page.buttonClicked (&page.getMoveUpButton());
    const auto moved = order();
    page.buttonClicked (&page.getCancelButton());
    ASSERT_TRUE (closed());
    EXPECT_EQ (order(), moved);
    EXPECT_EQ (soundOf (*processor).program, before.program);
}

// Guards against OK not committing the selected row, and OK with nothing
// selected committing program 0 or keeping a preview the host does not know.
TEST_F (MobileBrowser, OkCommitsTheSelectedRow)
{
    auto* list = open();
    auto& page = presets (*list);
    page.getTable().selectRow (42);
    page.buttonClicked (&page.getOkButton());
    ASSERT_TRUE (closed());
    EXPECT_EQ (processor->getCurrentProgram(), 42);
    EXPECT_FALSE (processor->isCompareSnapshotHeld());

    before = soundOf (*processor);
    list = open();
    auto& again = presets (*list);
    again.getTable().selectRow (5);
    again.getTable().deselectAllRows();
    again.buttonClicked (&again.getOkButton());
    ASSERT_TRUE (closed());
    EXPECT_TRUE (soundOf (*processor) == before);
}

// Guards against the mobile browser's destructor leaving the snapshot held
// (every later program change would be refused) and a previewed sound in place.
TEST_F (MobileBrowser, DeletingTheEditorReturnsToTheSnapshot)
{
    auto* list = open();
    presets (*list).getTable().selectRow (33);
    EXPECT_EQ (playingName (*processor), processor->getProgramName (33));
    editor.reset();
    EXPECT_FALSE (processor->isCompareSnapshotHeld());
    EXPECT_TRUE (soundOf (*processor) == before);
    processor->setCurrentProgram (20);
    EXPECT_EQ (processor->getCurrentProgram(), 20);
}

// Guards against a note held on the browser's keyboard sounding on after the
// browser is gone, and the note missing its breath.
TEST_F (MobileBrowser, HeldNotesEndWithTheOverlay)
{
    processor->setPlayConfigDetails (2, 2, 48000.0, 256);
    processor->prepareToPlay (48000.0, 256);
    auto level = [this] (int blocks)
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        float peak = 0.0f;
        for (int i = 0; i < blocks; ++i)
        {
            buffer.clear();
            processor->processBlock (buffer, midi);
            if (i >= blocks - 20)
                peak = juce::jmax (peak, buffer.getMagnitude (0, 256));
        }
        return peak;
    };
    level (40);

    auto* list = open();
    list->getKeyboardState().noteOn (1, 60, 1.0f);
    EXPECT_GT (level (80), 0.01f);
    editor->showProgramList (false, false);
    EXPECT_LT (level (2000), 0.001f);
    processor->releaseResources();
}

// Guards against the octave buttons leaving 0 .. 127 or changing the width of the range.
TEST_F (MobileBrowser, OctaveButtonsStayInsideTheMidiRange)
{
    auto* list = open();
    auto& keyboard = list->getKeyboard();
    for (int expectedLow : { 60, 72, 84, 96, 96 })
    {
        list->buttonClicked (&list->getOctaveUpButton());
        EXPECT_EQ (keyboard.getRangeStart(), expectedLow);
        EXPECT_EQ (keyboard.getRangeEnd(), expectedLow + 24);
    }
    keyboard.setAvailableRange (48, 72);
    for (int expectedLow : { 36, 24, 12, 0, 0 })
    {
        list->buttonClicked (&list->getOctaveDownButton());
        EXPECT_EQ (keyboard.getRangeStart(), expectedLow);
    }
}

// Guards against a page shown by a tab change keeping the keyboard focus (its
// search field would keep the on-screen keyboard up), and the keyboard not
// leaving or the pages not growing when it slides away (and back).
TEST_F (MobileBrowser, TabChangesDropFocusAndTheKeyboardSlides)
{
    editor.reset();
    ShownEditor shown (*processor);
    shown.editor->showProgramList (true, false);
    auto* list = dynamic_cast<IphoneProgramList*> (shown.editor->getProgramList());
    ASSERT_NE (list, nullptr);
    auto* community = dynamic_cast<IphoneCommunityListComponent*> (list->getTabs().getTabContentComponent (1));
    list->getTabs().setCurrentTabIndex (1);
    community->getSearchField().grabKeyboardFocus();
    ASSERT_TRUE (community->hasKeyboardFocus (true));
    list->getTabs().setCurrentTabIndex (0);
    list->getTabs().setCurrentTabIndex (1);
    EXPECT_FALSE (community->hasKeyboardFocus (true));

    ASSERT_TRUE (slideEnded (*list));
    EXPECT_EQ (community->getHeight(), 232);
    EXPECT_EQ (list->getKeyboard().getBottom(), list->getHeight());
    list->buttonClicked (&list->getKeyboardButton());
    EXPECT_FALSE (list->isKeyboardShown());
    ASSERT_TRUE (slideEnded (*list));
    EXPECT_EQ (community->getHeight(), 296);
    EXPECT_EQ (list->getKeyboard().getY(), list->getHeight());
    list->buttonClicked (&list->getKeyboardButton());
    EXPECT_TRUE (list->isKeyboardShown());
    ASSERT_TRUE (slideEnded (*list));
    EXPECT_EQ (community->getHeight(), 232);
    EXPECT_EQ (list->getKeyboard().getBottom(), list->getHeight());
    shown.editor->showProgramList (false, false);
}
