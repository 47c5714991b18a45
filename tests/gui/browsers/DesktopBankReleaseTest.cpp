// A bank row dragged with the real pointer of the test's X server (XTest
// input, as a player's mouse): the drop happens when the button is released,
// not at the next mouse move.
#include "BrowserTestSupport.h"

#include "gui/browsers/MacPresetListComponent.h"
#include "gui/browsers/MacProgramListComponent.h"

#include "../RealScreen.h"

using namespace browsertest;

// Guards against the drop waiting for the next mouse move after the release
// (the dragged row's image stayed on screen for seconds): the release can
// reach JUCE's connection while JUCE waits there for a reply outside its
// event dispatch, and then sits in Xlib's queue.
TEST (DesktopBankRelease, ReleasingTheButtonDropsAtOnce)
{
    guitest::RealScreen pointer;
    ASSERT_TRUE (pointer.isOpen());
    auto processor = makeProcessor();
    resetPrograms (*processor);
    ShownEditor shown (*processor);
    ASSERT_NE (shown.editor, nullptr);
    shown.editor->showProgramList (true, false);
    auto* list = dynamic_cast<MacProgramListComponent*> (shown.editor->getProgramList());
    ASSERT_NE (list, nullptr);
    auto* bank = list->getPresetList();
    auto& table = bank->getTable();
    pumpUntil ([] { return false; }, 200);

    const auto name10 = processor->getProgramName (10);
    auto screenOfRow = [&table] (int row)
    { return table.localPointToGlobal (table.getRowPosition (row, true).getCentre().withX (300)); };

    pointer.moveTo (screenOfRow (10));
    pumpUntil ([] { return false; }, 50);
    pointer.button (true);
    pumpUntil ([] { return false; }, 50);
    for (int y = screenOfRow (10).y; y >= screenOfRow (3).y; y -= 8)
    {
        pointer.moveTo ({ screenOfRow (3).x, y });
        pumpUntil ([] { return false; }, 20);
    }
    pointer.moveTo (screenOfRow (3));
    ASSERT_TRUE (pumpUntil ([bank] { return bank->getDropRow() == 3; }, 2000));
    ASSERT_TRUE (bank->isDragAndDropActive());

    pointer.button (false);
    // A reply JUCE waits for outside its dispatch, as the drag image's own
    // polling does: the release, already sent, is read along with it.
    ASSERT_TRUE (guitest::readWindowEventsEarly (10000)) << "the release was not read early: the drop tested nothing";

    EXPECT_TRUE (pumpUntil ([&] { return processor->getProgramName (3) == name10; }, 1000)) << "dropped on release";
    EXPECT_TRUE (pumpUntil ([bank] { return ! bank->isDragAndDropActive(); }, 1000)) << "the dragged image is gone";
    shown.editor->showProgramList (false, false);
}
