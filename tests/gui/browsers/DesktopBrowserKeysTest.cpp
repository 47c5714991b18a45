// Keys in the desktop program browser before any click: the shown tab's
// table has the keyboard focus when the browser opens and again when an
// alert over it closes.
#include "BrowserTestSupport.h"

#include "gui/browsers/MacPresetListComponent.h"
#include "gui/browsers/MacProgramListComponent.h"

using namespace browsertest;

namespace
{
const juce::KeyPress escape (juce::KeyPress::escapeKey);
}

// Guards against Escape doing nothing until a row has been clicked: the
// table never had the focus, neither when the browser opened nor after a
// click on another tab.
TEST (DesktopBrowserKeys, EscapeClosesTheBrowserWithoutAClickOnARow)
{
    auto processor = makeProcessor();
    resetPrograms (*processor);
    ShownEditor shown (*processor);
    auto* editor = shown.editor;
    ASSERT_NE (editor, nullptr);
    for (int tab : { 0, 1 })
    {
        editor->showProgramList (true, false);
        auto* list = dynamic_cast<MacProgramListComponent*> (editor->getProgramList());
        ASSERT_NE (list, nullptr);
        if (tab != 0)
        {
            auto& bar = list->getTabs().getTabbedButtonBar();
            shown.window->click (*bar.getTabButton (tab));
            pumpPending();
            ASSERT_EQ (bar.getCurrentTabIndex(), tab);
        }
        EXPECT_TRUE (shown.window->press (escape)) << "tab " << tab;
        EXPECT_TRUE (pumpUntil ([editor] { return editor->getProgramList() == nullptr; })) << "tab " << tab;
        if (editor->getProgramList() != nullptr)
            editor->showProgramList (false, false);
    }
}

// Guards against the keys going nowhere after "No" to the overwrite
// question: the alert took the focus and nobody gave it back.
TEST (DesktopBrowserKeys, EscapeWorksAfterTheOverwriteQuestionIsAnswered)
{
    auto processor = makeProcessor();
    resetPrograms (*processor);
    ShownEditor shown (*processor);
    auto* editor = shown.editor;
    ASSERT_NE (editor, nullptr);
    const auto before = processor->getProgramName (3);
    editor->showProgramList (true, true);
    auto* list = dynamic_cast<MacProgramListComponent*> (editor->getProgramList());
    ASSERT_NE (list, nullptr);
    auto* bank = list->getPresetList();
    ASSERT_NE (bank, nullptr);
    juce::SparseSet<int> row;
    row.addRange ({ 3, 4 });
    bank->getTable().setSelectedRows (row, juce::dontSendNotification);

    shown.window->click (list->getOverwriteButton());
    pumpPending();
    auto* view = editor->getCurrentView();
    auto* alert = findAlert (*view);
    ASSERT_NE (alert, nullptr);
    shown.window->click (alert->getButton (2));
    pumpPending();
    ASSERT_EQ (findAlert (*view), nullptr);
    EXPECT_EQ (editor->getProgramList(), list);
    EXPECT_TRUE (bank->getTable().hasKeyboardFocus (true));

    EXPECT_TRUE (shown.window->press (escape));
    EXPECT_TRUE (pumpUntil ([editor] { return editor->getProgramList() == nullptr; }));
    EXPECT_EQ (processor->getProgramName (3), before) << "No wrote nothing";
}

// Guards against Escape doing nothing after a row was dragged and released:
// the drag image took the keyboard focus and took it along when it went.
TEST (DesktopBrowserKeys, EscapeWorksAfterADragAndRelease)
{
    auto processor = makeProcessor();
    resetPrograms (*processor);
    ShownEditor shown (*processor);
    auto* editor = shown.editor;
    ASSERT_NE (editor, nullptr);
    editor->showProgramList (true, false);
    auto* list = dynamic_cast<MacProgramListComponent*> (editor->getProgramList());
    ASSERT_NE (list, nullptr);
    auto* bank = list->getPresetList();
    auto& table = bank->getTable();
    pumpPending();

    auto rowPoint = [&table] (int row) { return table.getRowPosition (row, true).getCentre().withX (300); };
    auto& window = *shown.window;
    window.mouseDown (table, rowPoint (8));
    for (int y = rowPoint (8).y; y >= rowPoint (5).y; y -= 10)
    {
        window.mouseMove (table, { 300, y }, juce::ModifierKeys::leftButtonModifier);
        pumpPending();
    }
    window.mouseMove (table, rowPoint (5), juce::ModifierKeys::leftButtonModifier);
    pumpPending();
    ASSERT_TRUE (bank->isDragAndDropActive());
    window.mouseUp (table, rowPoint (5));
    ASSERT_TRUE (pumpUntil ([bank] { return ! bank->isDragAndDropActive(); }, 2000));
    pumpPending();

    EXPECT_TRUE (table.hasKeyboardFocus (true));
    EXPECT_TRUE (window.press (escape));
    EXPECT_TRUE (pumpUntil ([editor] { return editor->getProgramList() == nullptr; }));
    if (editor->getProgramList() != nullptr)
        editor->showProgramList (false, false);
}
