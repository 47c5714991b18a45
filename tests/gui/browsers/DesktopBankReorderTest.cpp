#include "BrowserTestSupport.h"

#include "gui/browsers/MacPresetListComponent.h"
#include "gui/browsers/MacProgramListComponent.h"

using namespace browsertest;

namespace
{
juce::SparseSet<int> rowSet (int row)
{
    juce::SparseSet<int> set;
    set.addRange ({ row, row + 1 });
    return set;
}

class DesktopBankReorder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        resetPrograms (*processor);
        for (int i = 0; i < processor->getNumPrograms(); ++i)
            processor->changeProgramName (i, "Slot " + juce::String (i));
        editor->showProgramList (true, false);
        list = dynamic_cast<MacProgramListComponent*> (editor->getProgramList());
        ASSERT_NE (list, nullptr);
        bank = list->getPresetList();
        ASSERT_NE (bank, nullptr);
        ASSERT_GT (bank->getHeight(), 700); // the tab gives the page its bounds
    }

    void TearDown() override
    {
        editor->showProgramList (false, false);
    }

    juce::DragAndDropTarget::SourceDetails drop (juce::Point<int> at, juce::Component* source = nullptr,
                                                 const juce::var& description = MacPresetListComponent::dragDescription)
    {
        return { description, source != nullptr ? source : &bank->getTable(), at };
    }

    // The centre of a bank row, in the page's coordinates, with the view at the top.
    juce::Point<int> rowCentre (int row) { return { 300, 40 + row * 40 + 20 }; }

    void dragAndDrop (std::initializer_list<int> rows, juce::Point<int> at, juce::Component* source = nullptr)
    {
        juce::SparseSet<int> set;
        for (int r : rows)
            set.addRange ({ r, r + 1 });
        bank->getTable().setSelectedRows (set, juce::dontSendNotification);
        bank->getDragSourceDescription (set);
        bank->itemDragEnter (drop (at, source));
        bank->itemDropped (drop (at, source));
    }

    juce::StringArray names()
    {
        juce::StringArray n;
        for (int i = 0; i < processor->getNumPrograms(); ++i)
            n.add (processor->getProgramName (i));
        return n;
    }

    std::unique_ptr<ZalAudioProcessor> processor = makeProcessor();
    std::unique_ptr<ZalAudioProcessorEditor> editor = openEditor (*processor);
    MacProgramListComponent* list = nullptr;
    MacPresetListComponent* bank = nullptr;
};
} // namespace

// Guards against the drop row being off by the header, a partial row or the
// scroll position, and against positions beside or below the rows naming one.
TEST_F (DesktopBankReorder, DropRowOfAPosition)
{
    auto* viewport = bank->getTable().getViewport();
    const int width = bank->getTable().getWidth();
    struct Case { int scroll; juce::Point<int> at; int row; };
    const Case cases[] = {
        { 0, { 10, 39 }, -1 },       // the header
        { 0, { 10, 40 }, 0 },
        { 0, { 10, 79 }, 0 },
        { 0, { 10, 80 }, 1 },
        { 0, { -1, 100 }, -1 },
        { 0, { width, 100 }, -1 },
        { 0, { width - 1, 100 }, 1 },
        { 400, { 10, 40 }, 10 },
        { 400, { 10, 119 }, 11 },
        { 100000, { 10, bank->getHeight() - 5 }, -1 }, // the strip below the last row
    };
    for (auto& c : cases)
    {
        viewport->setViewPosition (0, c.scroll);
        EXPECT_EQ (bank->dropRowAt (c.at), c.row) << c.scroll << " " << c.at.toString();
    }
    viewport->setViewPosition (0, 100000);
    EXPECT_EQ (bank->dropRowAt ({ 10, bank->getTable().getHeight() - 10 }), 127);
}

// Guards against moves landing one row off, losing the order of several rows,
// the current program index staying on whatever program now sits there, and a
// single moved row not being previewed (or several being previewed).
TEST_F (DesktopBankReorder, MovesFollowTheDropRowAndTheCurrentProgramFollowsItsMove)
{
    processor->restoreCompareSnapshot (false);
    processor->setCurrentProgram (10);
    processor->storeCompareSnapshot();

    dragAndDrop ({ 10 }, rowCentre (3));
    EXPECT_EQ (processor->getProgramName (3), "Slot 10");
    EXPECT_EQ (processor->getProgramName (4), "Slot 3");
    EXPECT_EQ (processor->getProgramName (10), "Slot 9");
    EXPECT_EQ (processor->getCurrentProgram(), 3);
    EXPECT_EQ (bank->getTable().getSelectedRows().size(), 1);
    EXPECT_EQ (bank->getTable().getSelectedRow (0), 3);
    EXPECT_EQ (playingName (*processor), "Slot 10");
    EXPECT_EQ (bank->getDropRow(), -1);

    dragAndDrop ({ 3 }, rowCentre (10));
    EXPECT_EQ (processor->getProgramName (9), "Slot 10");
    EXPECT_EQ (processor->getCurrentProgram(), 9);

    const auto playing = playingName (*processor);
    dragAndDrop ({ 2, 5 }, rowCentre (8));
    EXPECT_EQ (processor->getProgramName (6), "Slot 2");
    EXPECT_EQ (processor->getProgramName (7), "Slot 5");
    EXPECT_EQ (processor->getProgramName (processor->getCurrentProgram()), "Slot 10");
    EXPECT_EQ (bank->getTable().getNumSelectedRows(), 2);
    EXPECT_TRUE (bank->getTable().isRowSelected (6) && bank->getTable().isRowSelected (7));
    EXPECT_EQ (playingName (*processor), playing);

    // The order is on disk.
    auto reread = juce::parseXML (processor->getProgramBankFile().getLocalFile());
    ASSERT_NE (reread, nullptr);
    EXPECT_EQ (ZalAudioProcessor::getProgramField (*reread->getChildElement (6), "Name"), "Slot 2");

    // Escape returns to the snapshot's sound, the order stays.
    bank->keyPressed (escapeKey());
    ASSERT_TRUE (pumpUntil ([this] { return editor->getProgramList() == nullptr; }));
    EXPECT_EQ (processor->getProgramName (6), "Slot 2");
}

// Guards against a drop outside every row moving the dragged programs to the
// top of the bank, and a drop from elsewhere moving anything.
TEST_F (DesktopBankReorder, DropsOutsideTheRowsOrFromElsewhereMoveNothing)
{
    const auto order = names();
    juce::Label stranger;
    dragAndDrop ({ 40 }, { -5, 200 });
    dragAndDrop ({ 40 }, { bank->getTable().getWidth() + 1, 200 });
    dragAndDrop ({ 40 }, rowCentre (3), &stranger);
    bank->getDragSourceDescription (rowSet (40));
    bank->itemDropped (drop (rowCentre (3), nullptr, "something else"));
    EXPECT_EQ (names(), order);
    EXPECT_EQ (bank->getDropRow(), -1);
}

// Guards against the edge scroll running the wrong way, not stopping in the
// middle, or stepping by anything but the range over the row count.
TEST_F (DesktopBankReorder, EdgeAutoScroll)
{
    auto* viewport = bank->getTable().getViewport();
    const int range = viewport->getViewedComponent()->getHeight() - viewport->getViewHeight();
    ASSERT_GT (range, 0);
    viewport->setViewPosition (0, range / 2);

    bank->getDragSourceDescription (rowSet (1));
    bank->itemDragMove (drop ({ 300, 10 })); // over the header
    EXPECT_TRUE (bank->isTimerRunning());
    EXPECT_FALSE (bank->isScrollingDown());
    bank->timerCallback();
    EXPECT_EQ (viewport->getViewPositionY(), juce::roundToInt (range * (0.5 - 1.0 / 128)));

    bank->itemDragMove (drop ({ 300, 400 })); // the middle
    EXPECT_FALSE (bank->isTimerRunning());

    bank->itemDragMove (drop ({ 300, bank->getTable().getHeight() - 10 }));
    EXPECT_TRUE (bank->isTimerRunning());
    EXPECT_TRUE (bank->isScrollingDown());
    for (int i = 0; i < 200; ++i)
        bank->timerCallback();
    EXPECT_EQ (viewport->getViewPositionY(), range);

    // The timer itself scrolls, every 100 ms.
    viewport->setViewPosition (0, 0);
    ASSERT_TRUE (pumpUntil ([&] { return viewport->getViewPositionY() > 0; }, 1000));

    bank->itemDragExit (drop ({ 300, 400 }));
    EXPECT_FALSE (bank->isTimerRunning());
    EXPECT_EQ (bank->getDropRow(), -1);
}

// Guards against a move whose bank file could not be written passing silently.
TEST_F (DesktopBankReorder, AFailedSaveIsShown)
{
    const auto file = processor->getProgramBankFile().getLocalFile();
    ASSERT_TRUE (file.deleteFile());
    ASSERT_TRUE (file.getChildFile ("blocker").create().wasOk());

    dragAndDrop ({ 20 }, rowCentre (2));
    auto* view = editor->getMainComponent();
    EXPECT_TRUE (alertText (*view).contains ("Failed to write data to file."));
    answerAlert (*view, 1);

    // The same for a program written into the bank.
    editor->showProgramList (false, false);
    editor->showProgramList (true, true);
    list = dynamic_cast<MacProgramListComponent*> (editor->getProgramList());
    list->getPresetList()->returnKeyPressed (9);
    ASSERT_TRUE (answerAlert (*view, 1));
    EXPECT_TRUE (alertText (*view).contains ("Failed to write data to file."));
    answerAlert (*view, 1);
    ASSERT_TRUE (file.deleteRecursively());
    processor->saveProgramBank();
}

// Guards against the table never starting a drag, or the drag not reaching
// the page's drop handling, when the rows are dragged with the mouse.
TEST (DesktopBankMouseDrag, DraggingARowWithTheMouseMovesIt)
{
    auto processor = makeProcessor();
    resetPrograms (*processor);
    ShownEditor shown (*processor);
    ASSERT_NE (shown.editor, nullptr);
    shown.editor->showProgramList (true, false);
    auto* list = dynamic_cast<MacProgramListComponent*> (shown.editor->getProgramList());
    ASSERT_NE (list, nullptr);
    auto& table = list->getPresetList()->getTable();
    pumpPending();

    const auto name10 = processor->getProgramName (10);
    auto rowPoint = [&table] (int row) { return table.getRowPosition (row, true).getCentre().withX (300); };
    auto& window = *shown.window;
    window.mouseDown (table, rowPoint (10));
    for (int y = rowPoint (10).y; y >= rowPoint (3).y; y -= 10)
    {
        window.mouseMove (table, { 300, y }, juce::ModifierKeys::leftButtonModifier);
        pumpPending();
    }
    window.mouseMove (table, rowPoint (3), juce::ModifierKeys::leftButtonModifier);
    pumpPending();
    EXPECT_EQ (list->getPresetList()->getDropRow(), 3);
    window.mouseUp (table, rowPoint (3));
    pumpUntil ([&] { return processor->getProgramName (3) == name10; }, 1000);
    EXPECT_EQ (processor->getProgramName (3), name10);
    shown.editor->showProgramList (false, false);
}
