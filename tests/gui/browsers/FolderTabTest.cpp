// The desktop browser's "Folder" tab, driven by the mouse in a shown editor.
#include "BrowserTestSupport.h"

#include "gui/browsers/MacProgramListComponent.h"
#include "gui/browsers/MacUserPresetListComponent.h"

using namespace browsertest;

// Guards against a double click on a Folder row taking nothing: the table
// hears a double click only inside a column, and the name column ended at
// 500 of the row's 1700 pixels. A double click anywhere along the row takes
// that program and closes the browser; the bank's current index stays.
TEST (FolderTab, ADoubleClickAnywhereOnARowTakesItsProgram)
{
    auto processor = makeProcessor();
    resetPrograms (*processor);
    const auto sounds = testHome().getChildFile ("Documents/ZAL/Sounds");
    ASSERT_TRUE (sounds.createDirectory().wasOk());
    const juce::XmlElement state (*processor->getProgramBank()->getChildElement (20));
    for (auto* name : { "Folder One", "Folder Two" })
    {
        juce::XmlElement copy (state);
        copy.getChildByName ("CurrentProgram")->getChildByName ("ZALProgram")->getChildByName ("Name")->getFirstChildElement()->setText (name);
        ASSERT_TRUE (copy.writeTo (sounds.getChildFile (juce::String (name) + ".zalprog")));
    }

    ShownEditor shown (*processor);
    auto* editor = shown.editor;
    ASSERT_NE (editor, nullptr);
    for (double along : { 0.05, 0.5, 0.97 })
    {
        SCOPED_TRACE (along);
        editor->showProgramList (true, false);
        auto* list = dynamic_cast<MacProgramListComponent*> (editor->getProgramList());
        ASSERT_NE (list, nullptr);
        auto& bar = list->getTabs().getTabbedButtonBar();
        shown.window->click (*bar.getTabButton (1));
        pumpPending();
        auto* folder = dynamic_cast<MacUserPresetListComponent*> (list->getTabs().getCurrentContentComponent());
        ASSERT_NE (folder, nullptr);
        auto& table = folder->getTable();
        ASSERT_EQ (table.getNumRows(), 2);
        const auto second = processor->getUserProgramName (1);
        const auto row = table.getRowPosition (1, true);
        const juce::Point<int> at (juce::roundToInt (row.getWidth() * along), row.getCentreY());

        shown.window->waitOutDoubleClick();
        shown.window->click (table, at);
        shown.window->click (table, at);
        EXPECT_TRUE (pumpUntil ([editor] { return editor->getProgramList() == nullptr; })) << "the browser stays open";
        EXPECT_EQ (processor->getCurrentProgramName(), second);
        EXPECT_EQ (processor->getCurrentProgram(), 0);
        if (editor->getProgramList() != nullptr)
            editor->showProgramList (false, false);
        processor->setCurrentProgram (0);
    }
}
